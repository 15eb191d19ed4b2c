#include "shell/app_builder.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/identity.h"
#include "shell/app_menu.h"
#include "shell/gobject_ref.h"
#include "shell/gpu.h"
#include "shell/shell_core.h"

namespace vt {
namespace {

constexpr int kStopStatus = 101;
constexpr const char* kProgramName = "vantorel";

[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  // Background threads are not waited for and static objects are left alone:
  // they may still be in use by those threads.
  std::_Exit(status);
}

void set_default_icon(const WindowIcon& icon) {
  if (icon.rgba.empty() || icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<size_t>(icon.width) * icon.height * 4)
    return;
  // The icon's bytes are constant and live as long as the program.
  GBytesRef bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  GObjectRef<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         icon.width, icon.height, icon.width * 4));
  if (pixbuf) gtk_window_set_default_icon(pixbuf.get());
}

gboolean on_exit_signal(gpointer data) {
  static_cast<detail::ShellCore*>(data)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

namespace detail {

void ShellCore::run_on_main(std::function<void()> job) {
  if (on_main_thread())
    job();
  else
    queue.post(std::move(job));
}

void ShellCore::request_exit(int code) {
  if (exiting) return;
  exiting = true;
  exit_code = code;
  if (on_event) on_event(RunEvent::kExitRequested);
  if (loop != nullptr) g_main_loop_quit(loop);
}

WindowState* ShellCore::find_window(const std::string& label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.get();
}

}  // namespace detail

AppBuilder::AppBuilder() = default;

AppBuilder& AppBuilder::facility(std::unique_ptr<Facility> f) {
  facilities_.push_back(std::move(f));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::relaunch(RelaunchHook hook) {
  relaunch_ = std::move(hook);
  return *this;
}

Expected<App> AppBuilder::build(AppContext context) {
  auto core = std::make_shared<detail::ShellCore>(std::move(context));
  core->main_thread = std::this_thread::get_id();
  core->states = std::move(states_);
  core->facilities = std::move(facilities_);
  core->setup = std::move(setup_);
  core->relaunch = std::move(relaunch_);

  // WebKit keeps its own data in folders named after the program name; naming it
  // after the identifier would put them into (and create) the application local
  // data folder, which only the server start may create.
  g_set_prgname(kProgramName);
  g_set_application_name(std::string(kProductName).c_str());

  // Still the only thread: the single-instance listener and GTK start theirs below.
  turn_compositing_off_without_gpu();

  // Facilities first: a second copy hands over before it pays for the display,
  // WebKit's web context and its GL set-up.
  ShellHandle handle(core);
  for (auto& f : core->facilities) {
    auto step = f->on_build(handle);
    if (!step) return Unexpected(step.error());
    if (*step == BuildStep::kExitNow) end_process(0);
  }

  if (!gtk_init_check(nullptr, nullptr))
    return Unexpected("failed to initialise GTK: cannot open the display");
  core->loop = g_main_loop_new(nullptr, FALSE);
  core->menu = detail::build_app_menu(core->context.package_info);
  detail::register_asset_scheme(core->context.assets);
  detail::cancel_downloads();
  set_default_icon(core->context.default_icon);
  return App(std::move(handle));
}

void App::run(RunEventCallback on_event) {
  auto core = handle_.core();
  const ShellHandle app = handle_;
  core->on_event = [app, on_event = std::move(on_event)](RunEvent e) {
    if (on_event) on_event(app, e);
  };

  g_unix_signal_add(SIGTERM, on_exit_signal, core.get());
  g_unix_signal_add(SIGINT, on_exit_signal, core.get());

  // The ready event: the setup hook first, then the callback.
  core->queue.post([core, app] {
    if (core->setup) {
      core->holding_open = true;
      auto r = core->setup(app);
      core->holding_open = false;
      if (!r) {
        std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                     r.error().c_str());
        end_process(kStopStatus);
      }
      detail::open_held_windows(core);
    }
    core->on_event(RunEvent::kReady);
  });

  g_main_loop_run(core->loop);
  // From here a restart request can no longer be posted to the loop.
  core->restart_gate.loop_ended();

  core->on_event(RunEvent::kExit);
  for (auto& f : core->facilities) f->on_exit(app);
  if (core->restart_gate.decide(core->restart)) {
    if (core->relaunch) core->relaunch();
    end_process(0);
  }
  end_process(core->exit_code);
}

}  // namespace vt
