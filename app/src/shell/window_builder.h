#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "shell/shell_handle.h"

namespace vt {

/// Decides one navigation from its target URL: true lets it go on.
using NavigationHook = std::function<bool(std::string_view url)>;

/// Creates a window with one web view showing an embedded page.
class WindowBuilder {
 public:
  WindowBuilder(ShellHandle app, std::string label, std::string asset_path);
  WindowBuilder& title(std::string title);
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& min_inner_size(double width, double height);
  /// Consulted for every navigation of the window; without one every navigation goes.
  WindowBuilder& on_navigation(NavigationHook hook);
  /// Creates the window now; only on the main thread. Fails when the label is taken.
  /// A window built in the setup hook starts loading its page and is shown when the
  /// hook returns, else at once.
  Expected<WindowHandle> build();

 private:
  ShellHandle app_;
  std::string label_;
  std::string asset_path_;
  std::string title_;
  double width_ = 800, height_ = 600;
  double min_width_ = 0, min_height_ = 0;
  NavigationHook hook_;
};

}  // namespace vt
