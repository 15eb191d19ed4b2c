#include "shell/update_check.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "shell/shell_core.h"
#include "shell/update_dialogs.h"
#include "shell/update_module_loader.h"
#include "supervisor/stop_server.h"
#include "update/launch_record.h"
#include "update/schedule.h"
#include "update/stamp.h"
#include "update/update_flow.h"

namespace vt {
namespace {

const nlohmann::json& updater_plugins(const ShellHandle& app) {
  return app.core()->context.settings.plugins;
}

[[noreturn]] void relaunch_app(const ShellHandle& app) {
  // The exit runs on the main thread; this thread only waits for the process to end.
  app.request_restart();
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

Expected<bool> schedule_update_check(const ShellHandle& app) {
  return schedule_update_check(std::make_shared<ShellHandle>(app), updater_plugins(app),
                               [app] { check_for_update(app); });
}

void check_for_update(const ShellHandle& app) {
  const UpdateHost host{
      .updater = [&app]() -> Expected<Updater> {
        const auto& exe = app.state<LaunchRecord>().executable_path;
        auto module = app.state<UpdateModuleFile>().load();
        if (!module) {
          // The check cannot run without this build's module; say why, once.
          std::fprintf(stderr, "vantorel: update check skipped: %s\n", module.error().c_str());
          return Unexpected(module.error());
        }
        return module->api().make_updater(updater_plugins(app), exe);
      },
      .remember_check = [&app] { remember_check(app); },
      .stop_server = [&app] { stop_server(app); },
      .ask =
          [&app](std::string_view title, std::string message, std::string_view ok,
                 std::string_view cancel) {
            return ask(app, title, std::move(message), ok, cancel);
          },
      .tell = [&app](std::string_view title,
                     std::string message) { tell(app, title, std::move(message)); },
      .relaunch_app = [&app] { relaunch_app(app); },
  };
  vt::check_for_update(host);
}

void relaunch_after_update(const LaunchRecord& launch, const UpdateModuleFile& module_file) {
  // Only an update asks for a restart, so the module is loaded already.
  auto module = module_file.load(UpdateModule::Mode::kAlreadyLoaded);
  if (module) module->api().relaunch(launch);
}

}  // namespace vt
