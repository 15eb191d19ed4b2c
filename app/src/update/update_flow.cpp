#include "update/update_flow.h"

#include "core/unicode_space.h"

namespace vt {

std::string update_question(const AvailableUpdate& update) {
  std::string text =
      "Vantorel " + update.version + " is available (you have " + update.current_version + ").";
  if (!update.notes) return text;
  const std::string_view notes = trim_unicode_space(*update.notes);
  if (!notes.empty()) {
    text += "\n\n";
    text += notes;
  }
  return text;
}

std::string install_failed_text(const std::optional<std::string>& previous_left_at) {
  if (!previous_left_at) return std::string(kInstallFailedText);
  return "The update could not be installed, and the previous version could not be put back in "
         "its place. It is now at " +
         *previous_left_at + ".";
}

void check_for_update(const UpdateHost& host) {
  auto updater = host.updater();
  if (!updater) return;

  auto checked = updater->check_release();
  if (!checked) return;  // not stamped: the next start checks again
  // Stamped before anything is shown, so "Later" holds for the whole interval.
  host.remember_check();
  if (!checked->has_value()) return;
  const AvailableUpdate update = std::move(**checked);

  if (!host.ask(kQuestionTitle, update_question(update), kInstallButton, kLaterButton)) return;

  bool installed = false;
  std::optional<std::string> previous_left_at;
  {
    auto archive = updater->download_update(update);
    if (!archive) {
      // Nothing was stopped or replaced yet: the application runs on as it was.
      host.tell(kWarningTitle, std::string(kDownloadFailedText));
      return;
    }
    // Only a downloaded and verified archive gets this far.
    host.stop_server();
    if (updater->verify_signature(*archive, update)) {
      const InstallResult result = updater->install_update(*archive);
      installed = result.ok();
      previous_left_at = result.previous_left_at();
    }
  }  // the archive file is removed here

  // A failed install restarts too, so the stopped server comes back.
  if (!installed) host.tell(kWarningTitle, install_failed_text(previous_left_at));
  host.relaunch_app();
}

}  // namespace vt
