#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/expected.h"
#include "core/unique_fd.h"

namespace vt {

/// How long one sender may take to deliver its message and close.
inline constexpr std::chrono::milliseconds kHandoverReadLimit{3000};

/// Receives hand-over messages at a socket path on a thread of its own, one
/// connection at a time, from peers of this same user only.
class Listener {
 public:
  using Callback =
      std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

  /// Creates the owner-only socket at `path` (which must not exist) and starts
  /// serving: each complete, valid message is passed to `on_handover`.
  static Expected<std::unique_ptr<Listener>> start(
      std::string path, Callback on_handover,
      std::chrono::milliseconds read_limit = kHandoverReadLimit);

  /// Stops and joins the thread and removes the socket file. Must not run on
  /// the listener's own thread (that is, not from inside the callback).
  ~Listener();

  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

 private:
  Listener(std::string path, UniqueFd listen_fd, UniqueFd wake_read, UniqueFd wake_write);
  void serve(const Callback& on_handover, std::chrono::milliseconds read_limit);

  std::string path_;
  UniqueFd listen_fd_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::thread thread_;
};

}  // namespace vt
