#pragma once

#include <functional>
#include <mutex>

namespace vt {

/// Carries a restart request to the exit path whenever it comes before the exit
/// is final: while the event loop runs it is posted to the loop; once the loop has
/// ended (the exit clean-up may still be running) it is recorded for the exit to
/// find, because nothing posted to the loop would run any more.
class RestartGate {
 public:
  /// Any thread. `post` hands the request to the running loop; it is called with
  /// the gate locked. False when the exit had already passed its decision: the
  /// process is ending and the request cannot be honoured.
  bool request(const std::function<void()>& post);
  /// Main thread, as soon as the event loop has returned.
  void loop_ended();
  /// Main thread, after the exit clean-up: whether to relaunch (`restart_flag` is
  /// the flag a posted request set, or a request recorded after the loop ended).
  /// Later requests are refused: the process ends right after the decision.
  bool decide(bool restart_flag);

 private:
  std::mutex mutex_;
  bool loop_ended_ = false;
  bool recorded_ = false;
  bool decided_ = false;
};

}  // namespace vt
