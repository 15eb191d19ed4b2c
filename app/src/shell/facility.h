#pragma once

#include <string>

#include "core/expected.h"

namespace vt {

class ShellHandle;

/// What a facility's build hook tells the shell to do next.
enum class BuildStep {
  kContinue,  ///< go on building the application
  kExitNow,   ///< end the process with status 0 now (a second copy handed over)
};

/// A piece of the shell registered by main (single instance, updater, dialogs).
class Facility {
 public:
  virtual ~Facility() = default;
  /// Runs while the application is built, in registration order, before any window exists
  /// and before GTK and WebKit are set up (a second copy leaves without paying for them).
  /// An error stops the build with that text.
  virtual Expected<BuildStep> on_build(const ShellHandle& app) = 0;
  /// Runs at the exit clean-up, after the exit event, in registration order.
  virtual void on_exit(const ShellHandle& app) { (void)app; }
};

}  // namespace vt
