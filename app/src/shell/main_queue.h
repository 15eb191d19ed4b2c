#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace vt {

/// Jobs for the main thread's event loop, run there in the order they were posted.
class MainQueue {
 public:
  /// Adds a job; may be called from any thread.
  void post(std::function<void()> job);

 private:
  static int drain(void* self);
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool scheduled_ = false;
};

}  // namespace vt
