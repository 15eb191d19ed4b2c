#include "single_instance/socket_path.h"

namespace vt {

std::string single_instance_socket_path(std::string_view identifier) {
  // Always /tmp, not $TMPDIR: copies started by different users must meet at
  // one path so that a launch never hands over to another user's copy unseen.
  std::string path = "/tmp/";
  for (const char c : identifier) path += (c == '.' || c == '-') ? '_' : c;
  path += "_si.sock";
  return path;
}

}  // namespace vt
