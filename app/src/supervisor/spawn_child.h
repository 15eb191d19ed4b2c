#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "core/environment.h"
#include "core/expected.h"

namespace vt {

/// How to start the server child.
struct ChildCommand {
  /// Program path; a relative one is taken from this process's working directory.
  std::string program;
  std::vector<std::string> args;
  /// Working directory of the child; empty keeps this process's.
  std::string working_dir;
  /// The environment the child starts from.
  Environment base_env;
  /// Variables set in the child on top of `base_env`.
  std::vector<std::pair<std::string, std::string>> env_overrides;
  /// Descriptors that become the child's standard output and standard error.
  int stdout_fd = -1;
  int stderr_fd = -1;
};

/// Spawns the child (standard input the null device, same process group) and
/// returns its pid, or the I/O error text of the failed spawn.
Expected<pid_t> spawn_child(const ChildCommand& cmd);

}  // namespace vt
