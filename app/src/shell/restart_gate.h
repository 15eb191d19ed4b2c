#pragma once

#include <functional>
#include <mutex>

namespace vt {

/// Carries a restart request to the exit whenever it comes before the exit has
/// decided. The request is recorded at once; while the event loop runs, it is
/// also posted to the loop to make it end. The record, not the posted job,
/// decides: a loop asked to quit may return before the job runs, and once the
/// loop has ended nothing posted to it runs any more.
class RestartGate {
 public:
  /// Any thread. Records the request and, unless the loop has ended, calls
  /// `post` to hand the exit request to the loop. False when the exit had
  /// already decided: the process is ending and the request cannot be honoured.
  bool request(const std::function<void()>& post);
  /// Main thread, as soon as the event loop has returned.
  void loop_ended();
  /// Main thread, after the exit clean-up: whether to relaunch (`restart_flag` is
  /// the flag a posted request set, or any request recorded before).
  /// Later requests are refused: the process ends right after the decision.
  bool decide(bool restart_flag);

 private:
  std::mutex mutex_;
  bool loop_ended_ = false;
  bool requested_ = false;
  bool decided_ = false;
};

}  // namespace vt
