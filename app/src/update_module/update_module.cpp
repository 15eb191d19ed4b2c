// The update module's entry: the updater and the relaunch, built with the
// libraries only they need, loaded by the window program on demand.
#include <cstring>

#include "build_id.h"
#include "install/relaunch.h"
#include "update/updater.h"
#include "update_module/update_module_api.h"

namespace {

vt::Expected<vt::Updater> make_updater(const nlohmann::json& plugins,
                                       const std::optional<std::string>& executable_path) {
  return vt::make_updater(plugins, executable_path);
}

void relaunch(const vt::LaunchRecord& launch) {
  // A failed start is not retried: the process ends with 0 regardless.
  (void)vt::relaunch_from(launch.executable_path.value_or(""), launch.args, launch.environment);
}

constexpr vt::UpdateModuleApi kApi{.make_updater = make_updater, .relaunch = relaunch};

}  // namespace

extern "C" __attribute__((visibility("default"))) const char vt_update_module_build_id[] =
    VT_BUILD_ID;

extern "C" __attribute__((visibility("default"))) const vt::UpdateModuleApi* vt_update_module_entry(
    const char* program_build_id) {
  // Another build's program may pass and expect other data: it gets nothing.
  if (program_build_id == nullptr || std::strcmp(program_build_id, VT_BUILD_ID) != 0)
    return nullptr;
  return &kApi;
}
