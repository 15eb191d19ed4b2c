#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/environment.h"

namespace vt {

/// How this process was started, taken before an update can move its bundle.
struct LaunchRecord {
  std::optional<std::string> executable_path;
  std::vector<std::string> args;  ///< without the program name
  /// The environment before this process changed any of it for itself.
  Environment environment;
};

/// The record of this process: its executable's path now, `argv` after argv[0] and
/// its environment now. Taken first thing in main.
LaunchRecord record_launch(int argc, char** argv);

}  // namespace vt
