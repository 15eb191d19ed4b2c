#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/expected.h"
#include "update/launch_record.h"
#include "update/update_flow.h"

namespace vt {

/// File name of the update module, beside the window program. It holds the code
/// that needs libcurl, libsodium, libarchive and libplist, so the window program
/// maps those only when an update check runs.
inline constexpr const char* kUpdateModuleFile = "vantorel-update.so";

/// The module's build identity: a character array holding a text, which the
/// program reads before it calls anything in the module.
inline constexpr const char* kUpdateModuleBuildId = "vt_update_module_build_id";

/// The module's entry: given the program's build identity, its UpdateModuleApi,
/// or null when the program is of another build.
inline constexpr const char* kUpdateModuleEntry = "vt_update_module_entry";

/// What the module offers. The module must stay loaded while an Updater it made
/// is alive.
struct UpdateModuleApi {
  /// make_updater for the updater settings in `plugins` and the recorded path.
  Expected<Updater> (*make_updater)(const nlohmann::json& plugins,
                                    const std::optional<std::string>& executable_path);
  /// relaunch_from for the launch record; starts the application again.
  void (*relaunch)(const LaunchRecord& launch);
};

using UpdateModuleEntryFn = const UpdateModuleApi* (*)(const char* program_build_id);

}  // namespace vt
