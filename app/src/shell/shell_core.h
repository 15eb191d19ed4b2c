#pragma once

// The shell's own state. Only files of app/src/shell include this header.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "context/app_context.h"
#include "shell/app_builder.h"
#include "shell/main_queue.h"
#include "shell/menu_layout.h"
#include "shell/restart_gate.h"
#include "shell/window_builder.h"

namespace vt::detail {

/// One open window; lives on the main thread only.
struct WindowState {
  std::string label;
  GtkWidget* window = nullptr;  // owned by GTK's list of top-level windows
  WebKitWebView* view = nullptr;
  NavigationHook hook;
  /// The first page has finished loading; statements run at once from then on.
  bool loaded = false;
  /// Statements that arrived before that, in arrival order.
  std::vector<std::string> held;
  /// The address of the window's first page.
  std::string start_url;
  /// Where the default menu bar goes when the window opens, for window "main".
  GtkBox* menu_box = nullptr;
};

/// Exit code the loop ends with while a restart is pending.
inline constexpr int kRestartExitCode = 2147483647;

struct ShellCore {
  explicit ShellCore(AppContext ctx) : context(std::move(ctx)) {}

  const AppContext context;
  std::map<std::type_index, std::shared_ptr<void>> states;  // read-only once built
  std::vector<std::unique_ptr<Facility>> facilities;
  SetupHook setup;
  RelaunchHook relaunch;
  std::function<void(RunEvent)> on_event;  // the run-event callback with the handle bound
  std::thread::id main_thread;
  MainQueue queue;
  GMainLoop* loop = nullptr;
  std::vector<Menu> menu;  // the default application menu, built with the application

  /// Restart requests from any thread, up to the exit's decision.
  RestartGate restart_gate;

  std::mutex labels_mutex;
  std::set<std::string> live_labels;  // guarded by labels_mutex, for lookups from any thread

  // Main thread only.
  std::map<std::string, std::unique_ptr<WindowState>> windows;
  /// While the setup hook runs, built windows wait here to load and show once it returns.
  bool holding_open = false;
  std::vector<std::string> held_open;
  bool exiting = false;
  bool restart = false;
  int exit_code = 0;

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }
  /// Runs the job now on the main thread, else posts it there.
  void run_on_main(std::function<void()> job);
  /// Main thread: emits the exit request (never held back) and ends the loop with code.
  void request_exit(int code);
  /// Main thread: the window with this label, or null.
  WindowState* find_window(const std::string& label);
};

/// Main thread: loads and shows the windows built while the setup hook ran that are
/// still open.
void open_held_windows(const std::shared_ptr<ShellCore>& core);

/// Main thread: evaluates a statement now, or holds it until the first page has loaded.
void eval_in_window(WindowState& w, const std::string& script);

/// Registers the embedded-asset scheme on the default web context, answering from table.
void register_asset_scheme(const AssetTable& table);

/// Cancels every download of the default web context: windows have no download handling.
void cancel_downloads();

/// Main thread: shows a dialog and calls done with whether the default button was chosen.
void show_message_dialog(const DialogRequest& request, std::function<void(bool)> done);

/// Main thread: shows a dialog in a loop of its own until it closes; whether the
/// default button was chosen.
bool run_message_dialog(const DialogRequest& request);

}  // namespace vt::detail
