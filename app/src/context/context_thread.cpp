/*
 * Builds the application context on a separate thread with an 8 MiB stack and hands the result
 * back, or writes why it failed and ends the process. build_context_or_exit sets up the thread
 * attributes, starts run_job with a Job that lives on the caller's stack, and joins before reading
 * the Job, so the Job outlives the thread. run_job stores either the built context or the
 * exception's text in the Job, and the caller checks both after the join. The AssetTable overload
 * only wraps the assets into a body that calls inner.
 */
#include "context/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "core/io_error.h"

namespace vt {
namespace {

constexpr int kFailureStatus = 101;

// The thread fills context when body returns and failure when it throws; the caller reads both
// only after the join.
struct Job {
  std::function<AppContext()> body;
  std::optional<AppContext> context;
  std::optional<std::string> failure;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  // Failing to name the thread only makes the name missing from tools.
  pthread_setname_np(pthread_self(), std::string(kContextThreadName).c_str());
  // No exception may leave the thread function, so each one is caught and kept as text in failure.
  try {
    job->context.emplace(job->body());
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "an exception that is not a std::exception";
  }
  return nullptr;
}

// Owns one pthread_attr_t and destroys it only when its init succeeded.
class ThreadAttr {
 public:
  ThreadAttr() { ok_ = pthread_attr_init(&attr_) == 0; }
  ~ThreadAttr() {
    if (ok_) pthread_attr_destroy(&attr_);
  }
  ThreadAttr(const ThreadAttr&) = delete;
  ThreadAttr& operator=(const ThreadAttr&) = delete;
  bool ok() const { return ok_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  bool ok_ = false;
};

// Ends at once: static objects are left alone, as nothing has been built that
// would need them torn down.
[[noreturn]] void stop(const std::string& text) {
  std::cerr << text << std::endl;
  std::fflush(nullptr);
  std::_Exit(kFailureStatus);
}

}  // namespace

AppContext build_context_or_exit(std::function<AppContext()> body) {
  constexpr std::string_view kCannotCreate = "unable to create thread with 8MiB stack: ";
  ThreadAttr attr;
  if (!attr.ok()) stop(std::string(kCannotCreate) + "thread attributes could not be set up");
  if (int err = pthread_attr_setstacksize(attr.get(), kContextThreadStackBytes); err != 0) {
    stop(std::string(kCannotCreate) + io_error_text(err));
  }

  Job job{.body = std::move(body), .context = std::nullopt, .failure = std::nullopt};
  pthread_t thread;
  if (int err = pthread_create(&thread, attr.get(), run_job, &job); err != 0) {
    stop(std::string(kCannotCreate) + io_error_text(err));
  }
  if (int err = pthread_join(thread, nullptr); err != 0) {
    job.failure = "it could not be waited for: " + io_error_text(err);
  }

  // A missing context with no failure text still counts as a failure, and the printed reason is
  // then empty.
  if (job.failure || !job.context) {
    std::cerr << "thread '" << kContextThreadName << "' failed: " << job.failure.value_or("")
              << "\n";
    stop("error: building the application context failed");
  }
  return std::move(*job.context);
}

AppContext build_context_or_exit(AssetTable assets) {
  return build_context_or_exit(std::function<AppContext()>(
      [assets = std::move(assets)]() mutable { return inner(std::move(assets)); }));
}

}  // namespace vt
