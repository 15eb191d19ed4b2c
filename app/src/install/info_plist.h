#pragma once

#include <optional>
#include <string>

namespace vt {

/// The string CFBundleExecutable of the property list at `path` (XML or binary);
/// nothing when the file cannot be read or holds no such string.
std::optional<std::string> read_bundle_executable(const std::string& path);

}  // namespace vt
