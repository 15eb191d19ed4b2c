#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/expected.h"

namespace vt {

/// The system's temporary folder: TMPDIR when it is an absolute path, else "/tmp".
std::string system_temp_dir();

/// Creates a new folder in `base` named `prefix` followed by 6 random characters
/// (mode 0700); its path, or what failed.
Expected<std::string> make_unique_folder(const std::string& base, const std::string& prefix);

/// Removes `path` and everything below it without following links; errors ignored.
void remove_tree(const std::string& path);

}  // namespace vt
