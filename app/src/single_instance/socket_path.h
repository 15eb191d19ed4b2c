#pragma once

#include <string>
#include <string_view>

namespace vt {

/// "/tmp/" + the identifier with every "." and "-" turned into "_" + "_si.sock".
std::string single_instance_socket_path(std::string_view identifier);

}  // namespace vt
