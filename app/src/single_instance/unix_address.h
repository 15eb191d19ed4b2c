#pragma once

#include <sys/un.h>

#include <optional>
#include <string>

namespace vt {

/// The Unix socket address for `path`, or nothing when the path does not fit.
std::optional<sockaddr_un> unix_address(const std::string& path);

}  // namespace vt
