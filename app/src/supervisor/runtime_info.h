#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vt {

/// Largest runtime.json that is read; a bigger file counts as no file, so a
/// runaway server cannot make each pass of the wait read without bound.
inline constexpr std::size_t kRuntimeJsonMaxBytes = 1 << 20;

/// runtime.json at `path` parsed as one JSON value; nothing when the file is
/// missing, unreadable, not a regular file, too large, not UTF-8 or not JSON.
std::optional<nlohmann::json> read_runtime_json(const std::string& path);

/// The member `url` when it is a string.
std::optional<std::string> runtime_url(const nlohmann::json& info);

/// The member `pid` when it is an integer (no fraction or exponent) from 2 to
/// 2,147,483,647.
std::optional<std::int32_t> runtime_pid(const nlohmann::json& info);

}  // namespace vt
