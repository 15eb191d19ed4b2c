#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vt {

/// The whole regular file at `path`, opened close-on-exec; nothing when it
/// cannot be opened or read, is not a regular file, or holds more than `max_bytes`.
std::optional<std::string> read_small_file(const std::string& path, std::size_t max_bytes);

}  // namespace vt
