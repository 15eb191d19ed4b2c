#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>

#include "core/app_handle.h"
#include "core/expected.h"
#include "shell/dialog.h"

namespace vt {

namespace detail {
struct ShellCore;
}

/// Success without a value.
using Done = std::monostate;

/// A window found by its label. Every operation may be called from any thread;
/// off the main thread it is posted there, and posted operations run in order.
class WindowHandle {
 public:
  WindowHandle(std::shared_ptr<detail::ShellCore> core, std::string label);
  const std::string& label() const { return label_; }
  /// Evaluates a statement in the page. Statements arriving before the window's
  /// first page has finished loading are held and run in arrival order once it has.
  Expected<Done> eval(std::string script) const;
  /// Restores the window when it is minimised.
  Expected<Done> unminimize() const;
  /// Shows the window and brings it to the front.
  Expected<Done> show() const;
  /// Focuses the window, only when it is visible and not minimised when this runs.
  Expected<Done> set_focus() const;

 private:
  std::shared_ptr<detail::ShellCore> core_;
  std::string label_;
};

/// The running application: cheap to copy, usable from any thread.
class ShellHandle final : public AppHandle {
 public:
  explicit ShellHandle(std::shared_ptr<detail::ShellCore> core);

  Expected<std::string> app_local_data_dir() const override;
  Expected<std::string> resource_dir() const override;
  Server& server() const override;
  const Environment& start_environment() const override;

  /// The shared state registered for T; ends the process when none was (an internal fault).
  template <typename T>
  T& state() const {
    return *static_cast<T*>(state_of(std::type_index(typeid(T)), typeid(T).name()));
  }
  /// The window with this label, if it exists now.
  std::optional<WindowHandle> get_window(std::string_view label) const;
  /// Ends the event loop through the exit path and then relaunches (exit code
  /// 2147483647 until the relaunch ends the process with 0). Asked for while the
  /// exit is already under way, the exit relaunches after its clean-up.
  void request_restart() const;
  /// Shows a message dialog on the main thread and blocks until it is closed;
  /// true when the default button was chosen.
  bool message_dialog(const DialogRequest& request) const;

  const std::shared_ptr<detail::ShellCore>& core() const { return core_; }

 private:
  void* state_of(std::type_index type, const char* name) const;
  std::shared_ptr<detail::ShellCore> core_;
};

}  // namespace vt
