#include "shell/restart_gate.h"

namespace vt {

bool RestartGate::request(const std::function<void()>& post) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (decided_) return false;
  if (loop_ended_)
    recorded_ = true;
  else
    post();
  return true;
}

void RestartGate::loop_ended() {
  std::lock_guard<std::mutex> lock(mutex_);
  loop_ended_ = true;
}

bool RestartGate::decide(bool restart_flag) {
  std::lock_guard<std::mutex> lock(mutex_);
  decided_ = true;
  return restart_flag || recorded_;
}

}  // namespace vt
