#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vt {

/// How this process was started, taken before an update can move its bundle.
struct LaunchRecord {
  std::optional<std::string> executable_path;
  std::vector<std::string> args;  ///< without the program name
};

/// The record of this process: its executable's path now and `argv` after argv[0].
LaunchRecord record_launch(int argc, char** argv);

}  // namespace vt
