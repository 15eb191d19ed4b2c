#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "update/manifest.h"
#include "update/updater_config.h"

namespace vt {

/// A manifest body above this size is refused; real manifests are a few KiB.
inline constexpr std::size_t kMaxManifestBytes = 4 * 1024 * 1024;

/// A release newer than the running one, ready to download.
struct AvailableUpdate {
  std::string version;          ///< canonical text, leading "v" removed
  std::string current_version;  ///< the running version, canonical text
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string target;        ///< the platform key used
  std::string download_url;  ///< where the archive lies
  std::string signature;     ///< base64 of the minisign signature file, as in the manifest
  ReleaseManifest manifest;
};

/// The endpoint URL with {{current_version}}, {{target}}, {{arch}} and
/// {{bundle_type}} replaced, percent-encoded forms first, then plain ones.
std::string substitute_url_variables(std::string url, std::string_view current_version);

/// Asks the endpoints in order for a manifest: an update when it announces a
/// version strictly above the running one, nothing when there is none (or 204),
/// or an error saying what failed.
Expected<std::optional<AvailableUpdate>> check_release(const UpdaterConfig& config);

}  // namespace vt
