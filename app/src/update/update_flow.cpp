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
  {
    auto archive = updater->download_update(update);
    if (!archive) {
      // Nothing was stopped or replaced yet: the application runs on as it was.
      host.tell(kWarningTitle, std::string(kDownloadFailedText));
      return;
    }
    // Only a downloaded and verified archive gets this far.
    host.stop_server();
    if (updater->verify_signature(*archive, update))
      installed = updater->install_update(*archive).ok();
  }  // the archive file is removed here

  // A failed install restarts too, so the stopped server comes back.
  if (!installed) host.tell(kWarningTitle, std::string(kInstallFailedText));
  host.relaunch_app();
}

}  // namespace vt
