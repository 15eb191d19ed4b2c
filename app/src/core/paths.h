#pragma once

#include <optional>
#include <string>

#include "core/expected.h"

namespace vt {

/// The per-user application local data folder: $XDG_DATA_HOME/<identifier> when
/// XDG_DATA_HOME is an absolute path, else $HOME/.local/share/<identifier>;
/// "unknown path" when neither can be had.
Expected<std::string> app_local_data_dir_from_env();

/// The running executable's path as the system reports it; nothing when unreadable.
std::optional<std::string> current_exe_path();

/// The bundle's resources folder: the executable's folder joined with "../Resources".
Expected<std::string> resource_dir_for_exe();

/// Joins a name onto a folder with one "/" between them; onto the empty path it
/// gives the name alone.
std::string join_path(const std::string& folder, const std::string& name);

/// The parent folder of a path ("a/b" -> "a", "/x" -> "/"); nothing for a path
/// without one.
std::optional<std::string> parent_path(const std::string& path);

}  // namespace vt
