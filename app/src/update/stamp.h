#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app_handle.h"
#include "core/expected.h"

namespace vt {

/// Least time between two successful update checks (20 h); exactly this much is due.
inline constexpr std::chrono::seconds kUpdateCheckInterval{72'000};

/// Name of the stamp file in the application local data folder.
inline constexpr std::string_view kUpdateStampFile = "last-update-check";

/// The stored time of a stamp's text: trimmed, an optional "+", then digits
/// within 64 bits; anything else is 0.
std::uint64_t parse_stamp(std::string_view text);

/// True when a check should run at `now`: false when the folder is unknown or
/// the clock stands before 1970; a missing or malformed stamp counts as 0.
bool check_is_due(const Expected<std::string>& data_dir, std::chrono::system_clock::time_point now);

/// check_is_due for the application's data folder and the wall clock.
bool check_is_due(const AppHandle& app);

/// Writes `now` (0 before 1970) as decimal digits to the stamp file; the folder
/// is never created and every error is dropped.
void remember_check(const Expected<std::string>& data_dir,
                    std::chrono::system_clock::time_point now);

/// remember_check for the application's data folder and the wall clock.
void remember_check(const AppHandle& app);

}  // namespace vt
