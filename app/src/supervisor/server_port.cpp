/*
 * Extracts the loopback port from a server URL and publishes it in SERVER_PORT for other threads.
 */
#include "supervisor/server_port.h"

#include <cstdint>

#include "supervisor/server_state.h"

namespace vt {
namespace {

constexpr std::string_view kLoopbackPrefix = "127.0.0.1:";
constexpr std::uint32_t kMaxPort = 65535;

}  // namespace

void server_port_from_url(std::string_view url) {
  const std::size_t at = url.find(kLoopbackPrefix);
  if (at == std::string_view::npos) return;
  std::string_view rest = url.substr(at + kLoopbackPrefix.size());
  rest = rest.substr(0, rest.find(kLoopbackPrefix));
  std::uint32_t port = 0;
  std::size_t digits = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') break;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    if (port > kMaxPort) return;  // also keeps long runs from overflowing
    ++digits;
  }
  if (digits == 0) return;
  SERVER_PORT.store(static_cast<std::uint16_t>(port), std::memory_order_seq_cst);
}

}  // namespace vt
