#include "supervisor/probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "core/unique_fd.h"

namespace vt {
namespace {

constexpr std::string_view kScheme = "http://";
constexpr std::string_view kOkStatus = "HTTP/1.1 200";
constexpr std::chrono::milliseconds kConnectTimeout{800};
constexpr std::chrono::milliseconds kReadTimeout{1500};
// The 12-byte status prefix fits easily, but a first read shorter than 12 bytes counts as failure.
constexpr std::size_t kReadLimit = 32;

struct HostPort {
  std::string host;
  std::string port;
};

/// "host:port" or "[v6]:port"; nothing without a valid port.
std::optional<HostPort> split_authority(std::string_view authority) {
  std::string_view host, port;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close + 1 >= authority.size() ||
        authority[close + 1] != ':') {
      return std::nullopt;
    }
    // For "[::1]:8080", close is 4, so host is "::1" and port is "8080".
    host = authority.substr(1, close - 1);
    port = authority.substr(close + 2);
    in6_addr v6{};
    // A bracketed host must be a literal IPv6 address.
    if (::inet_pton(AF_INET6, std::string(host).c_str(), &v6) != 1) return std::nullopt;
  } else {
    // The last colon splits, so "localhost:3000" gives host "localhost" and port "3000".
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  // At most five digits keeps the accumulation below under 100000, so it cannot overflow before
  // the range check.
  if (host.empty() || port.empty() || port.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return HostPort{std::string(host), std::string(port)};
}

/// A connected socket to the first resolved address, or an invalid one.
UniqueFd connect_first(const HostPort& hp) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is already validated digits, so no service-name lookup is wanted.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  if (::getaddrinfo(hp.host.c_str(), hp.port.c_str(), &hints, &list) != 0 || list == nullptr) {
    return UniqueFd();
  }
  // Only the first resolved address is tried.
  const addrinfo& first = *list;
  UniqueFd sock(::socket(first.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  int rc = sock.valid() ? ::connect(sock.get(), first.ai_addr, first.ai_addrlen) : -1;
  // errno is saved before freeaddrinfo, which could overwrite it.
  const int connect_errno = errno;
  ::freeaddrinfo(list);
  if (!sock.valid()) return UniqueFd();
  if (rc != 0) {
    // On a non-blocking socket, EINPROGRESS is the normal result; any other error fails at once.
    if (connect_errno != EINPROGRESS) return UniqueFd();
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    pollfd pfd{sock.get(), POLLOUT, 0};
    for (;;) {
      // The remaining time is recomputed after each interruption and rounded up, so 0.3 ms left
      // becomes 1 ms and not a zero-timeout poll.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return UniqueFd();
      rc = ::poll(&pfd, 1, static_cast<int>(left.count()));
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) return UniqueFd();
      break;
    }
    int err = 0;
    socklen_t len = sizeof err;
    // Writability only means the connect finished; SO_ERROR tells whether it succeeded.
    if (::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      return UniqueFd();
    }
  }
  const int flags = ::fcntl(sock.get(), F_GETFL);
  // The socket goes back to blocking mode, so the read that follows is bounded by SO_RCVTIMEO.
  if (flags < 0 || ::fcntl(sock.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return UniqueFd();
  return sock;
}

bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. A zero return also
    // ends the loop, so it cannot spin.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool http_get_ok(std::string_view url) {
  if (url.substr(0, kScheme.size()) != kScheme) return false;
  const std::string_view rest = url.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "/" : rest.substr(slash);

  const auto hp = split_authority(authority);
  if (!hp) return false;
  const UniqueFd sock = connect_first(*hp);
  if (!sock.valid()) return false;

  timeval tv{};
  // 1500 ms splits into tv_sec 1 and tv_usec 500000.
  tv.tv_sec = kReadTimeout.count() / 1000;
  tv.tv_usec = (kReadTimeout.count() % 1000) * 1000;
  (void)::setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

  std::string request = "GET ";
  request.append(path);
  request += " HTTP/1.1\r\nHost: ";
  // The Host header repeats the authority verbatim, including any brackets and the port.
  request.append(authority);
  request += "\r\nConnection: close\r\n\r\n";
  if (!send_all(sock.get(), request)) return false;

  char buf[kReadLimit];
  ssize_t n;
  // Only one read is made, retried only when a signal interrupts it.
  do {
    n = ::recv(sock.get(), buf, sizeof buf, 0);
  } while (n < 0 && errno == EINTR);
  // A closed connection, a timeout or an error leaves an empty view, which fails the comparison.
  const std::string_view got(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  return got.size() >= kOkStatus.size() && got.substr(0, kOkStatus.size()) == kOkStatus;
}

}  // namespace vt
