#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "single_instance/handover_message.h"
#include "support/files.h"

namespace vt::test {

/// A connected client socket to `path`, or an invalid fd.
inline UniqueFd connect_to(const std::string& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  return fd;
}

/// Writes raw bytes to `path` and closes; false when any step fails.
inline bool send_raw(const std::string& path, std::string_view bytes) {
  UniqueFd fd = connect_to(path);
  if (!fd.valid()) return false;
  return ::send(fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

/// A socket bound at `path` and listening, as a running copy would have it,
/// but accepting nothing by itself.
inline UniqueFd plain_listener(const std::string& path) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  if (::listen(fd.get(), 8) != 0) return {};
  return fd;
}

/// Collects what a listener's callback receives, for waiting from the test.
class Recorder {
 public:
  void add(const std::vector<std::string>& args, const std::string& cwd) {
    std::lock_guard lock(mu_);
    got_.push_back(Handover{args, cwd});
    cv_.notify_all();
  }
  /// Waits until `n` hand-overs arrived; false on time-out.
  bool wait_for(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return got_.size() >= n; });
  }
  std::vector<Handover> got() {
    std::lock_guard lock(mu_);
    return got_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Handover> got_;
};

}  // namespace vt::test

#include <grp.h>
#include <sys/wait.h>

#include <functional>

namespace vt::test {

inline constexpr uid_t kNobody = 65534;

/// Runs `body` in a child process as user and group nobody and returns its
/// exit status (-1 when the child could not switch user or died).
inline int run_as_nobody(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(120);
    }
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 120) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vt::test
