#pragma once

#include <optional>
#include <string>

#include "core/expected.h"

namespace vt {

/// The bundle X when `folder` is X/Contents/MacOS (the last two names compared
/// exactly); nothing otherwise.
std::optional<std::string> bundle_of_macos_folder(const std::string& folder);

/// The bundle X of the executable at `exe_path` when X is a real bundle: the
/// executable lies in X/Contents/MacOS and X/Contents/Info.plist is a regular
/// file. Otherwise an error saying why: only such a folder may be replaced.
Expected<std::string> real_bundle_of_exe(const std::string& exe_path);

/// The last name of a path, trailing slashes ignored ("/a/B.app/" -> "B.app").
std::string file_name_of(const std::string& path);

}  // namespace vt
