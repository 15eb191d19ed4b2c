#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/expected.h"

namespace vt {

struct WindowSize {
  int width = 0;
  int height = 0;
};

struct WindowPosition {
  int x = 0;
  int y = 0;
};

/// A window's state at one moment, as the page-facing queries report it.
struct WindowSnapshot {
  std::string title;
  WindowSize inner_size, outer_size;
  WindowPosition inner_position, outer_position;
  double scale_factor = 1.0;
  bool maximized = false, minimized = false, fullscreen = false, focused = false, visible = false,
       decorated = false, resizable = false, maximizable = false, minimizable = false,
       closable = false, enabled = false, always_on_top = false;
};

/// Base folders a page may ask the path module to resolve.
enum class BaseDirectory { AppLocalData, Resource, Home };

/// What the command modules need of the running shell; the shell implements
/// it on the main thread, tests give a fake.
class ShellAccess {
 public:
  virtual ~ShellAccess() = default;
  /// The window with this label as it is now; nothing when there is none.
  virtual std::optional<WindowSnapshot> window(std::string_view label) = 0;
  /// Maximizes the window, or restores it when maximized; false when there is no such window.
  virtual bool toggle_maximize(std::string_view label) = 0;
  /// Opens the developer tools of the web view, or closes them when open; why not when
  /// the web view has them switched off or does not exist.
  virtual Expected<std::monostate> toggle_devtools(std::string_view label) = 0;
  /// The folder a base directory stands for, or why it cannot be had.
  virtual Expected<std::string> base_directory(BaseDirectory dir) = 0;
  /// Hands an event to callback `handler` of `document` in window `label`; nothing
  /// runs when that document is no longer shown.
  virtual void deliver_event(std::string_view label, std::uint64_t document, std::uint32_t handler,
                             const nlohmann::json& event) = 0;
};

}  // namespace vt
