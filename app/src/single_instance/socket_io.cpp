/*
 * Blocking socket helpers for the hand-over: a sender that writes in bounded pieces, and a reader
 * that collects bytes until EOF. The reader is bounded by a deadline and can be cut short by a
 * wake descriptor.
 */
#include "single_instance/socket_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/io_error.h"

namespace vt {

Expected<std::size_t> send_in_chunks(int fd, std::string_view data, std::size_t chunk) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const std::size_t n = std::min(chunk, data.size() - sent);
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a signal.
    const ssize_t r = ::send(fd, data.data() + sent, n, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Unexpected("send: " + last_io_error_text());
    }
    // send may accept fewer than n bytes; the loop resumes from the new offset.
    sent += static_cast<std::size_t>(r);
  }
  return sent;
}

Expected<std::string> read_to_end(int fd, std::chrono::steady_clock::time_point deadline,
                                  int wake_fd) {
  std::string out;
  char buf[8192];
  while (true) {
    // Rounding up keeps a remainder such as 0.4 ms as a 1 ms poll instead of a zero timeout that
    // would spin.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Unexpected("read: the peer did not close in time");
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Unexpected("poll: " + last_io_error_text());
    }
    // The wake descriptor is checked before data, so stopping also ends a peer that keeps sending.
    if (fds[1].revents != 0) return Unexpected("read: stopped");
    if (ready == 0) continue;  // the deadline check above ends the wait
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Unexpected("read: " + last_io_error_text());
    }
    // A zero read is EOF: the message is complete only when the peer closes.
    if (r == 0) return out;
    out.append(buf, static_cast<std::size_t>(r));
  }
}

}  // namespace vt
