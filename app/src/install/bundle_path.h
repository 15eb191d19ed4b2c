#pragma once

#include <optional>
#include <string>

namespace vt {

/// The bundle X when `folder` is X/Contents/MacOS (the last two names compared
/// exactly); nothing otherwise.
std::optional<std::string> bundle_of_macos_folder(const std::string& folder);

/// The application bundle of the executable at `exe_path`: X for X/Contents/MacOS/<exe>,
/// else the executable's own folder; nothing when the path has no folder.
std::optional<std::string> bundle_path_for_exe(const std::string& exe_path);

/// The last name of a path, trailing slashes ignored ("/a/B.app/" -> "B.app").
std::string file_name_of(const std::string& path);

}  // namespace vt
