#include "single_instance/unix_address.h"

#include <sys/socket.h>

#include <cstring>

namespace vt {

std::optional<sockaddr_un> unix_address(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Room for the terminating NUL; a NUL inside would silently shorten the path.
  if (path.empty() || path.size() >= sizeof addr.sun_path || path.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  return addr;
}

}  // namespace vt
