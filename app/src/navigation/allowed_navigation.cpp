#include "navigation/allowed_navigation.h"

#include <atomic>

#include "core/identity.h"
#include "supervisor/server_state.h"

namespace vt {

namespace {

constexpr std::string_view kLoopbackHost = "127.0.0.1";
constexpr std::string_view kAboutBlank = "about:blank";

}  // namespace

bool allowed_navigation(const Url& url) {
  const std::string_view scheme = url.scheme();
  if (scheme == "http") {
    if (url.host() != kLoopbackHost) return false;
    const std::uint16_t server_port = SERVER_PORT.load();
    const auto port = url.port();
    return port.has_value() && *port != 0 && *port == server_port;
  }
  // The embedded pages come only from their own scheme. Over http or https,
  // "<scheme>.localhost" resolves to loopback and would reach any local service.
  if (scheme == kAssetScheme) return true;
  if (scheme == "about") return url.href() == kAboutBlank;
  return false;
}

bool allowed_navigation_text(std::string_view target) {
  const std::optional<Url> url = parse_url(target);
  return url.has_value() && allowed_navigation(*url);
}

}  // namespace vt
