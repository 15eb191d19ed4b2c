#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt {

/// The working directory as bytes, or empty when it cannot be determined
/// (for example when it has been deleted).
std::string current_dir_or_empty();

/// This process's command-line arguments, program path first, read from
/// /proc/self/cmdline; empty when that cannot be read.
std::vector<std::string> process_arguments();

/// The arguments in /proc/<pid>/cmdline form: each one ends with a NUL.
std::vector<std::string> split_cmdline(std::string_view raw);

}  // namespace vt
