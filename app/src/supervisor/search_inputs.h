#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/app_handle.h"

namespace vt {

/// Everything the Node and server-folder searches read from the process, so that
/// tests can give it explicitly. A missing optional means "not available".
struct SearchInputs {
  /// Looks up an environment variable as raw bytes; nothing when unset.
  std::function<std::optional<std::string>(const std::string&)> getenv;
  /// All command-line arguments as raw bytes, the program path first.
  std::vector<std::string> args;
  /// The folder of the running executable.
  std::optional<std::string> exe_dir;
  /// The process's current directory.
  std::optional<std::string> working_dir;
  /// The bundle's resources folder.
  std::optional<std::string> resource_dir;
  /// Where Node.js is commonly installed, tried after PATH in this order.
  std::vector<std::string> well_known_nodes = {"/opt/homebrew/bin/node", "/usr/local/bin/node",
                                               "/usr/bin/node"};
};

/// Fills SearchInputs from this process: its environment, /proc/self/cmdline, the
/// executable's path, the current directory and `app.resource_dir()`.
SearchInputs search_inputs_from_process(const AppHandle& app);

/// The arguments in a /proc/<pid>/cmdline image (NUL-separated, NUL-terminated).
std::vector<std::string> split_cmdline(const std::string& image);

}  // namespace vt
