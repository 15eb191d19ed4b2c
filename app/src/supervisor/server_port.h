#pragma once

#include <string_view>

namespace vt {

/// Stores the port written after the first "127.0.0.1:" in `url` into
/// SERVER_PORT; leaves it unchanged when there is no such port.
void server_port_from_url(std::string_view url);

}  // namespace vt
