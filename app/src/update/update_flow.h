#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/expected.h"
#include "install/install_update.h"
#include "update/check_release.h"
#include "update/downloaded_archive.h"
#include "update/signature.h"

namespace vt {

inline constexpr std::string_view kQuestionTitle = "Update available";
inline constexpr std::string_view kInstallButton = "Install and restart";
inline constexpr std::string_view kLaterButton = "Later";
inline constexpr std::string_view kWarningTitle = "Update";
inline constexpr std::string_view kDownloadFailedText =
    "The update could not be downloaded. Nothing was changed. You can try again later.";
inline constexpr std::string_view kInstallFailedText =
    "The update could not be installed. Nothing was changed. Vantorel will open again.";

/// The install-failed text when the previous version could not be put back and
/// lies at `place`: "Nothing was changed" would be false, and nothing opens again.
std::string install_failed_text(const std::optional<std::string>& previous_left_at);

/// The self-update facility: check, download (signature checked), verify, install.
struct Updater {
  std::function<Expected<std::optional<AvailableUpdate>>()> check_release;
  std::function<Expected<DownloadedArchive>(const AvailableUpdate&)> download_update;
  std::function<Expected<Verified>(const DownloadedArchive& archive, const AvailableUpdate&)>
      verify_signature;
  std::function<InstallResult(const DownloadedArchive& archive)> install_update;
};

/// What one update check needs of the running application.
struct UpdateHost {
  /// The self-update facility, or why it cannot be set up.
  std::function<Expected<Updater>()> updater;
  std::function<void()> remember_check;
  std::function<void()> stop_server;
  /// Information dialog with `ok` (default) and `cancel`; true only for `ok`.
  std::function<bool(std::string_view title, std::string message, std::string_view ok,
                     std::string_view cancel)>
      ask;
  /// Warning dialog with the single default button; returns once it is closed.
  std::function<void(std::string_view title, std::string message)> tell;
  /// Restarts the application; in the application it does not return.
  std::function<void()> relaunch_app;
};

/// The question's text: "Vantorel <version> is available (you have <current>)."
/// followed by two line feeds and the trimmed notes when they are not blank.
std::string update_question(const AvailableUpdate& update);

/// One whole update check: check, stamp, ask, download, stop the server, verify,
/// install, restart; a failed download or install is told in a warning.
void check_for_update(const UpdateHost& host);

}  // namespace vt
