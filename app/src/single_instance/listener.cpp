/*
 * Serves the single-instance socket on its own thread: start() makes a wake pipe and the listening
 * socket, then launches serve(). serve() accepts one connection at a time, checks the peer's user,
 * reads until the peer closes or the time limit passes, and decodes the message before passing it
 * on. The destructor writes to the pipe to stop the thread.
 */
#include "single_instance/listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/io_error.h"
#include "single_instance/handover_message.h"
#include "single_instance/owner_only_socket.h"
#include "single_instance/peer_credentials.h"
#include "single_instance/socket_io.h"

namespace vt {
namespace {

/// Pause after an accept failure that would repeat at once (out of
/// descriptors), so the thread does not spin.
constexpr int kAcceptRetryMs = 100;

}  // namespace

Expected<std::unique_ptr<Listener>> Listener::start(std::string path, Callback on_handover,
                                                    std::chrono::milliseconds read_limit) {
  // The pipe's read end is polled beside every wait, so one byte written by the destructor ends
  // any accept or read in progress.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return Unexpected("pipe2: " + last_io_error_text());
  UniqueFd wake_read(pipe_fds[0]);
  UniqueFd wake_write(pipe_fds[1]);
  auto listen_fd = listen_owner_only(path);
  if (!listen_fd) return Unexpected(listen_fd.error());
  // Ownership is set before the thread starts, so any early return destroys the listener and its
  // destructor removes the socket file.
  std::unique_ptr<Listener> listener(new Listener(std::move(path), std::move(*listen_fd),
                                                  std::move(wake_read), std::move(wake_write)));
  try {
    // The thread keeps a raw pointer; this works only because the destructor joins the thread
    // before the members go away.
    listener->thread_ = std::thread([l = listener.get(), cb = std::move(on_handover), read_limit] {
      l->serve(cb, read_limit);
    });
  } catch (const std::system_error& e) {
    // thread_ was never started here, so the destructor skips the join and only unlinks the path.
    return Unexpected(std::string("thread: ") + e.what());  // the destructor removes the file
  }
  return listener;
}

Listener::Listener(std::string path, UniqueFd listen_fd, UniqueFd wake_read, UniqueFd wake_write)
    : path_(std::move(path)),
      listen_fd_(std::move(listen_fd)),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)) {}

Listener::~Listener() {
  if (thread_.joinable()) {
    const char stop = 0;
    // The byte is never read, so every later poll on wake_read_ in serve() or read_to_end() keeps
    // seeing it and returns.
    while (::write(wake_write_.get(), &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  ::unlink(path_.c_str());
}

void Listener::serve(const Callback& on_handover, std::chrono::milliseconds read_limit) {
  while (true) {
    pollfd fds[2] = {{listen_fd_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;  // EINTR
    // Stopping wins over a pending connection when both are ready.
    if (fds[1].revents != 0) return;
    UniqueFd conn(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn.valid()) {
      // Running out of resources would make accept fail at once again, so the thread waits up to
      // kAcceptRetryMs on the wake pipe instead of spinning; that wait still ends early on stop.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pollfd wake{wake_read_.get(), POLLIN, 0};
        ::poll(&wake, 1, kAcceptRetryMs);
      }
      continue;
    }
    // Connections from other users are dropped unread.
    if (!peer_is_same_user(conn.get())) continue;
    auto bytes =
        read_to_end(conn.get(), std::chrono::steady_clock::now() + read_limit, wake_read_.get());
    if (!bytes) continue;  // also when stopping: the next poll sees the wake byte
    const auto handover = decode_handover(*bytes);
    if (!handover) continue;
    // The callback runs on the listener thread and blocks further accepts until it returns.
    on_handover(handover->args, handover->cwd);
  }
}

}  // namespace vt
