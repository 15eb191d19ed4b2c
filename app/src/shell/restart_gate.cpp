#include "shell/restart_gate.h"

namespace vt {

bool RestartGate::request(const std::function<void()>& post) {
  bool loop_running = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (decided_) return false;
    requested_ = true;
    loop_running = !loop_ended_;
  }
  // Outside the lock: on the main thread the job may run at once and request the
  // exit, whose callback may ask again. If the loop ends before the job runs,
  // the record above still holds.
  if (loop_running) post();
  return true;
}

void RestartGate::loop_ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  loop_ended_ = true;
}

bool RestartGate::decide(bool restart_flag) {
  std::lock_guard<std::mutex> lock(mutex_);
  decided_ = true;
  return restart_flag || requested_;
}

}  // namespace vt
