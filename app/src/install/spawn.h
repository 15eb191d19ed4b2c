#pragma once

#include <string>
#include <vector>

#include "core/environment.h"
#include "core/expected.h"

namespace vt {

/// Where a started program's standard input, output and error go.
enum class Streams { kInherited, kNullDevice };

/// Starts `argv[0]` (looked up in PATH when it holds no "/") with `argv`, waits
/// for it and gives its wait status, or why it could not be started.
Expected<int> run_and_wait(const std::vector<std::string>& argv, Streams streams);

/// Starts the program at `path` with `argv` and the environment `env` and does not
/// wait for it; its pid, or why it could not be started.
Expected<pid_t> start_detached(const std::string& path, const std::vector<std::string>& argv,
                               Streams streams, Environment env);

}  // namespace vt
