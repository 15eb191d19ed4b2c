#pragma once

#include <string_view>

namespace vt {

/// The readiness probe: true when one HTTP/1.1 GET of the plain-HTTP `url`
/// (host:port written) gets a first read beginning "HTTP/1.1 200".
bool http_get_ok(std::string_view url);

}  // namespace vt
