/*
 * Gives code on any thread handles to the shell's windows and state. A window operation first
 * checks the label in live_labels under its mutex. It then runs on the main thread, where the
 * window is looked up by label again, so a window closed in between is skipped. ShellHandle finds
 * registered state by type and sends restart requests through the restart gate. It also shows
 * message dialogs, blocking a caller that is off the main thread until the answer arrives.
 */
#include "shell/shell_handle.h"

#include <cstdio>
#include <cstdlib>
#include <future>

#include "core/paths.h"
#include "shell/shell_core.h"
#include "supervisor/server_state.h"
#include "update/launch_record.h"

namespace vt {
namespace {

Expected<Done> window_gone(const std::string& label) {
  return Unexpected("window not found: " + label);
}

// live_labels is the copy of the labels readable from any thread; windows itself is touched on the
// main thread only.
bool is_live(detail::ShellCore& core, const std::string& label) {
  std::lock_guard<std::mutex> lock(core.labels_mutex);
  return core.live_labels.count(label) != 0;
}

// Posts an operation on the window; it does nothing when the window is gone by then.
Expected<Done> on_window(const std::shared_ptr<detail::ShellCore>& core, const std::string& label,
                         std::function<void(detail::WindowState&)> op) {
  // The check happens only at call time. Done means the job was posted, not that it ran, since the
  // window may still close before then.
  if (!is_live(*core, label)) return window_gone(label);
  core->run_on_main([core, label, op = std::move(op)] {
    // Looked up again because the window may have closed after the live check.
    if (auto* w = core->find_window(label)) op(*w);
  });
  return Done{};
}

// A window with no GdkWindow yet counts as not iconified.
bool is_iconified(GtkWidget* window) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

}  // namespace

WindowHandle::WindowHandle(std::shared_ptr<detail::ShellCore> core, std::string label)
    : core_(std::move(core)), label_(std::move(label)) {}

Expected<Done> WindowHandle::eval(std::string script) const {
  return on_window(core_, label_, [script = std::move(script)](detail::WindowState& w) {
    detail::eval_in_window(w, script);
  });
}

Expected<Done> WindowHandle::unminimize() const {
  return on_window(core_, label_, [](detail::WindowState& w) {
    if (is_iconified(w.window)) gtk_window_deiconify(GTK_WINDOW(w.window));
  });
}

Expected<Done> WindowHandle::show() const {
  return on_window(core_, label_, [](detail::WindowState& w) {
    gtk_widget_show(w.window);
    gtk_window_present(GTK_WINDOW(w.window));
  });
}

Expected<Done> WindowHandle::set_focus() const {
  return on_window(core_, label_, [](detail::WindowState& w) {
    // A hidden or minimized window is left as it is; show or unminimize must come first.
    if (!gtk_widget_get_visible(w.window) || is_iconified(w.window)) return;
    gtk_window_present_with_time(GTK_WINDOW(w.window), GDK_CURRENT_TIME);
    if (GdkWindow* gdk = gtk_widget_get_window(w.window)) gdk_window_focus(gdk, GDK_CURRENT_TIME);
  });
}

ShellHandle::ShellHandle(std::shared_ptr<detail::ShellCore> core) : core_(std::move(core)) {}

Expected<std::string> ShellHandle::app_local_data_dir() const {
  return app_local_data_dir_from_env();
}

Expected<std::string> ShellHandle::resource_dir() const { return resource_dir_for_exe(); }

Server& ShellHandle::server() const { return state<Server>(); }

const Environment& ShellHandle::start_environment() const {
  return state<LaunchRecord>().environment;
}

// Keyed by type_index; name only feeds the message printed before abort.
void* ShellHandle::state_of(std::type_index type, const char* name) const {
  auto it = core_->states.find(type);
  if (it == core_->states.end()) {
    // Asking for state that main never registered is a fault of the program itself.
    std::fprintf(stderr, "state not managed for type %s\n", name);
    std::abort();
  }
  return it->second.get();
}

// The handle keeps only the label, so its later calls fail with "window not found" once the window
// closes.
std::optional<WindowHandle> ShellHandle::get_window(std::string_view label) const {
  std::string l(label);
  if (!is_live(*core_, l)) return std::nullopt;
  return WindowHandle(core_, std::move(l));
}

void ShellHandle::request_restart() const {
  auto core = core_;
  // Refused only once the exit has decided; the process is ending then anyway.
  (void)core->restart_gate.request([core] {
    // The job marks the restart on the main thread and ends the loop with kRestartExitCode. If the
    // loop ends first, the gate's record still makes decide return true.
    core->run_on_main([core] {
      core->restart = true;
      core->request_exit(detail::kRestartExitCode);
    });
  });
}

bool ShellHandle::message_dialog(const DialogRequest& request) const {
  // Held by shared_ptr because std::promise cannot be copied and std::function needs copyable
  // captures.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> result = answer->get_future();
  // The main thread cannot wait for itself: there the dialog runs a loop of its own.
  if (core_->on_main_thread()) return detail::run_message_dialog(request);
  core_->queue.post([request, answer] {
    detail::show_message_dialog(request, [answer](bool c) { answer->set_value(c); });
  });
  // Blocks the calling thread until the dialog's response sets the value.
  return result.get();
}

}  // namespace vt
