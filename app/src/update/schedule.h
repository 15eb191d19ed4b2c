#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/app_handle.h"
#include "core/expected.h"

namespace vt {

/// Pause at the start of the update-check thread.
inline constexpr std::chrono::seconds kUpdateCheckDelay{12};

/// Environment variable whose mere presence switches update checks off.
inline constexpr const char* kNoUpdateCheckEnv = "VT_NO_UPDATE_CHECK";

/// The start-up gates in order: `no_update_check_set` false, `plugins` holding
/// an "updater" object whose "pubkey" string is not blank and does not begin
/// with "REPLACE_AT_BUILD".
bool update_check_wanted(bool no_update_check_set, const nlohmann::json& plugins);

/// The update-check thread's body: sleeps `delay`, then runs `check_for_update`
/// when `check_is_due(*app)` says so.
void update_check_thread(std::shared_ptr<const AppHandle> app,
                         std::function<void()> check_for_update,
                         std::chrono::milliseconds delay = kUpdateCheckDelay);

/// Applies the gates (reading kNoUpdateCheckEnv) and, when they pass, starts the
/// detached update-check thread. `check_for_update` holds its own copy of the
/// application handle. True when started, false when a gate said no; the error
/// ("failed to spawn thread: ...") must stop the process.
Expected<bool> schedule_update_check(std::shared_ptr<const AppHandle> app,
                                     const nlohmann::json& plugins,
                                     std::function<void()> check_for_update,
                                     std::chrono::milliseconds delay = kUpdateCheckDelay);

}  // namespace vt
