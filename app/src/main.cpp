// The process entry: assembles the application from the shell and its
// facilities, opens window "main" on the start page, starts the local server
// on a thread of its own and stops it when the application ends.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "context/app_context.h"
#include "context/assets.h"
#include "context/context_thread.h"
#include "core/identity.h"
#include "core/io_error.h"
#include "navigation/allowed_navigation.h"
#include "shell/app_builder.h"
#include "shell/page_statement.h"
#include "shell/single_instance_facility.h"
#include "shell/update_check.h"
#include "shell/window_builder.h"
#include "supervisor/server_state.h"
#include "supervisor/start_server.h"
#include "supervisor/stop_server.h"
#include "update/launch_record.h"

namespace vt {
namespace {

constexpr int kStopStatus = 101;
constexpr std::string_view kStartPage = "index.html";
constexpr std::string_view kWindowTitle = "Vantorel";
constexpr double kInnerWidth = 1440.0, kInnerHeight = 900.0;
constexpr double kMinInnerWidth = 900.0, kMinInnerHeight = 600.0;

/// Writes the text to standard error and ends the process with status 101,
/// without the exit event and without waiting for other threads.
[[noreturn]] void stop(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(nullptr);
  std::_Exit(kStopStatus);
}

void server_launch_thread(ShellHandle app) {
  Expected<std::string> result = start_server(app);
  auto window = app.get_window(kMainWindowLabel);
  if (!window) return;  // closed meanwhile: the result goes nowhere
  (void)window->eval(launch_result_statement(result));
}

Expected<Done> setup_app(const ShellHandle& app) {
  auto window =
      WindowBuilder(app, std::string(kMainWindowLabel), std::string(kStartPage))
          .title(std::string(kWindowTitle))
          .inner_size(kInnerWidth, kInnerHeight)
          .min_inner_size(kMinInnerWidth, kMinInnerHeight)
          .on_navigation([](std::string_view url) { return allowed_navigation_text(url); })
          .build();
  if (!window) return Unexpected(window.error());
  // The window is found by its label from here on; no handle is kept.

  // Before the server launch thread starts; it returns at once.
  if (auto scheduled = schedule_update_check(app); !scheduled) stop(scheduled.error());

  try {
    std::thread(server_launch_thread, app).detach();
  } catch (const std::system_error& e) {
    stop("failed to spawn thread: " + io_error_text(e.code().value()));
  }
  return Done{};
}

void on_run_event(const ShellHandle& app, RunEvent event) {
  if (event == RunEvent::kExit) stop_server(app);
}

/// Brings window "main" forward when a second copy hands over; its arguments
/// and working directory are ignored.
void on_second_instance(const ShellHandle& app, const std::vector<std::string>& args,
                        const std::string& cwd) {
  (void)args;
  (void)cwd;
  auto window = app.get_window(kMainWindowLabel);
  if (!window) return;
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

}  // namespace
}  // namespace vt

int main(int argc, char** argv) {
  using namespace vt;
  // Taken first: an update replaces the bundle before the relaunch needs it, and
  // the shell changes the environment for WebKit, which the server and a relaunch
  // must not see.
  auto launch = std::make_shared<LaunchRecord>(record_launch(argc, argv));
  // Opened now for the same reason: the check loads this file, not what lies at its path then.
  auto update_module =
      std::make_shared<UpdateModuleFile>(UpdateModuleFile::open_beside(launch->executable_path));
  AppBuilder builder;
  builder.facility(std::make_unique<SingleInstanceFacility>(on_second_instance));
  // The updater takes all its settings from the context and the dialogs live in
  // the shell, so neither needs a facility of its own here.
  builder.manage(std::make_shared<Server>());
  builder.manage(launch);
  builder.manage(update_module);
  builder.setup(setup_app);
  builder.relaunch([launch, update_module] { relaunch_after_update(*launch, *update_module); });

  AppContext context = build_context_or_exit(embedded_assets());

  auto app = builder.build(std::move(context));
  if (!app) stop("error while building Vantorel: " + app.error());
  app->run(on_run_event);
}
