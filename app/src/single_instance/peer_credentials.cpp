/*
 * Checks through SO_PEERCRED that a Unix socket's peer runs as this process's effective user.
 */
#include "single_instance/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace vt {

bool peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return len == sizeof cred && cred.uid == ::geteuid();
}

}  // namespace vt
