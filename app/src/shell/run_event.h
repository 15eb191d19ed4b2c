#pragma once

namespace vt {

/// The events the event loop hands to the run-event callback.
enum class RunEvent {
  kReady,          ///< the loop runs and the setup hook has returned
  kExitRequested,  ///< a window closed, a signal or a restart asked the loop to end; never held
                   ///< back
  kExit,           ///< the loop has ended; the exit clean-up follows
};

}  // namespace vt
