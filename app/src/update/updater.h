#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/expected.h"
#include "install/install_update.h"
#include "update/update_flow.h"

namespace vt {

/// The self-update facility for the updater settings in `plugins` and the
/// executable path recorded at start; an error when no endpoint or key is
/// configured or the executable's path is unknown.
Expected<Updater> make_updater(const nlohmann::json& plugins,
                               const std::optional<std::string>& executable_path,
                               InstallOptions install_options = {});

}  // namespace vt
