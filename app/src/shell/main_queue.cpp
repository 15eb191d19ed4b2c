#include "shell/main_queue.h"

#include <glib.h>

namespace vt {

void MainQueue::post(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  if (!scheduled_) {
    scheduled_ = true;
    // One idle source drains everything posted so far, so jobs keep their order
    // whichever threads posted them.
    g_idle_add_full(G_PRIORITY_DEFAULT, &MainQueue::drain, this, nullptr);
  }
}

int MainQueue::drain(void* self) {
  auto* q = static_cast<MainQueue*>(self);
  std::deque<std::function<void()>> jobs;
  {
    std::lock_guard<std::mutex> lock(q->mutex_);
    jobs.swap(q->jobs_);
    q->scheduled_ = false;
  }
  for (auto& job : jobs) job();
  return G_SOURCE_REMOVE;
}

}  // namespace vt
