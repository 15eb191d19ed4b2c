#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/expected.h"

namespace vt {

/// What the update check and download work from.
struct UpdaterConfig {
  std::vector<std::string> endpoints;  ///< manifest URLs, asked in order
  std::string pubkey;                  ///< base64 of a minisign public-key file
  std::string current_version;         ///< the running version
};

/// The updater settings of `plugins` ("updater": {"endpoints": [...], "pubkey": "..."})
/// with the running version; an error when no endpoint or no key is configured.
Expected<UpdaterConfig> updater_config_from_settings(const nlohmann::json& plugins);

}  // namespace vt
