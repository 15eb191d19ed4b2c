#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vt {

/// A spawned child process. Dropping it neither kills nor waits for it.
struct ChildProcess {
  pid_t pid = -1;
  /// The wait status once the exit has been observed (the child is reaped then
  /// and must never be signalled again).
  std::optional<int> wait_status;
};

/// The supervisor's shared state: the running server child, if any.
struct Server {
  std::mutex mutex;
  std::optional<ChildProcess> child;
};

/// The local server's port on 127.0.0.1, 0 until known. Written at most once
/// per run by start_server, read by the navigation guard.
extern std::atomic<std::uint16_t> SERVER_PORT;

}  // namespace vt
