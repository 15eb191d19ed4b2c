/*
 * Decides at start-up whether to check for updates and, if so, runs the check on a detached thread
 * after a delay. update_check_wanted applies the configuration gates. schedule_update_check reads
 * the environment switch, calls update_check_wanted, and starts update_check_thread. That thread
 * waits, then asks check_is_due before running the supplied callback.
 */
#include "update/schedule.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/io_error.h"
#include "update/stamp.h"
#include "core/unicode_space.h"

namespace vt {
namespace {

/// A key that still begins with this was never filled in at build time.
constexpr std::string_view kPubkeyPlaceholder = "REPLACE_AT_BUILD";

}  // namespace

bool update_check_wanted(bool no_update_check_set, const nlohmann::json& plugins) {
  if (no_update_check_set) return false;
  if (!plugins.is_object()) return false;
  auto updater = plugins.find("updater");
  if (updater == plugins.end() || !updater->is_object()) return false;
  auto pubkey = updater->find("pubkey");
  if (pubkey == updater->end() || !pubkey->is_string()) return false;
  const auto& key = pubkey->get_ref<const std::string&>();
  // A key made only of whitespace counts as absent.
  if (trim_unicode_space(key).empty()) return false;
  if (std::string_view(key).starts_with(kPubkeyPlaceholder)) return false;
  return true;
}

void update_check_thread(std::shared_ptr<const AppHandle> app,
                         std::function<void()> check_for_update, std::chrono::milliseconds delay) {
  // The shared_ptr keeps the application handle alive through the sleep and the check, since the
  // thread is detached and nothing waits for it.
  std::this_thread::sleep_for(delay);
  // Whether a check is due is decided after the delay, not when the thread is scheduled.
  if (!check_is_due(*app)) return;
  check_for_update();
}

Expected<bool> schedule_update_check(std::shared_ptr<const AppHandle> app,
                                     const nlohmann::json& plugins,
                                     std::function<void()> check_for_update,
                                     std::chrono::milliseconds delay) {
  // getenv sees the variable whatever its value, empty or not valid text.
  if (!update_check_wanted(std::getenv(kNoUpdateCheckEnv) != nullptr, plugins)) return false;
  try {
    // std::thread reports a failure to start as std::system_error, whose code value is turned into
    // text below.
    std::thread(update_check_thread, std::move(app), std::move(check_for_update), delay).detach();
  } catch (const std::system_error& e) {
    return Unexpected("failed to spawn thread: " + io_error_text(e.code().value()));
  }
  return true;
}

}  // namespace vt
