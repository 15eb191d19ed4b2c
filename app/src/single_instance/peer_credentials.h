#pragma once

namespace vt {

/// True when the process at the other end of the connected Unix socket `fd`
/// runs as this process's effective user; false when it does not or when the
/// credentials cannot be read.
bool peer_is_same_user(int fd);

}  // namespace vt
