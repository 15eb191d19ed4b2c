#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/expected.h"
#include "update/version.h"

namespace vt {

/// Where one target's update archive lies and its signature (base64 of the
/// whole minisign signature file).
struct PlatformEntry {
  std::string url;
  std::string signature;
};

/// A validated release manifest.
struct ReleaseManifest {
  SemVer version;  ///< leading "v" characters removed
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  ///< RFC 3339 text as written
  /// Target key -> entry; when absent, `everywhere` serves every target.
  std::optional<std::map<std::string, PlatformEntry>> platforms;
  std::optional<PlatformEntry> everywhere;  ///< top-level url and signature
};

/// Validates a manifest document; the error names the first member at fault.
Expected<ReleaseManifest> parse_release_manifest(const nlohmann::json& doc);

}  // namespace vt
