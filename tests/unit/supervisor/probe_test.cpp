/*
 * Tests http_get_ok, which sends one GET to an http URL and is true only when the reply starts
 * with "HTTP/1.1 200", together with free_port and server_port_from_url, which writes a port into
 * the shared SERVER_PORT. The answer helper builds handlers that send a reply in timed pieces to
 * each connection's fd.
 */
#include "supervisor/probe.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <chrono>

#include "supervisor/free_port.h"
#include "supervisor/server_port.h"
#include "supervisor/server_state.h"
#include "test_support.h"

namespace vt {
namespace {

using std::chrono::milliseconds;
using test::TestListener;

/// A listener that reads the request and answers with `parts`, pausing between them.
TestListener::Handler answer(std::vector<std::string> parts, milliseconds pause = milliseconds(0),
                             TestListener** self = nullptr) {
  // self points at the caller's pointer and is read only when the handler runs, so a test can fill
  // it in after the listener exists; only then is the request read through the listener.
  return [parts, pause, self](int fd) {
    if (self != nullptr && *self != nullptr) (*self)->read_request(fd);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(pause);
      test::send_text(fd, parts[i]);
    }
  };
}

TEST(HttpGetOk, StatusInOnePiece) {
  TestListener* self = nullptr;
  TestListener l(
      answer({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, milliseconds(0), &self));
  self = &l;
  EXPECT_TRUE(http_get_ok(l.url("/app?x=1#frag")));
  EXPECT_EQ(l.connections(), 1);
  const std::string port = std::to_string(l.port());
  EXPECT_EQ(l.first_request(), "GET /app?x=1#frag HTTP/1.1\r\nHost: 127.0.0.1:" + port +
                                   "\r\nConnection: close\r\n\r\n");
}

TEST(HttpGetOk, PathDefaultsToSlash) {
  TestListener* self = nullptr;
  TestListener l(answer({"HTTP/1.1 200 OK\r\n\r\n"}, milliseconds(0), &self));
  self = &l;
  EXPECT_TRUE(http_get_ok("http://127.0.0.1:" + std::to_string(l.port())));
  EXPECT_EQ(l.first_request().substr(0, 16), "GET / HTTP/1.1\r\n");
}

TEST(HttpGetOk, HostNameResolves) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  ASSERT_EQ(::getaddrinfo("localhost", nullptr, &hints, &list), 0);
  // The check holds only when localhost's first address is IPv4, so it skips otherwise.
  const bool first_is_v4 = list->ai_family == AF_INET;
  ::freeaddrinfo(list);
  if (!first_is_v4) GTEST_SKIP() << "localhost resolves to IPv6 first here";
  TestListener l(answer({"HTTP/1.1 200 OK\r\n\r\n"}));
  EXPECT_TRUE(http_get_ok("http://localhost:" + std::to_string(l.port()) + "/"));
}

// "HTTP/1.1 200" is exactly twelve bytes, with nothing after it.
TEST(HttpGetOk, ExactlyTwelveBytesSuffice) {
  TestListener l(answer({"HTTP/1.1 200"}));
  EXPECT_TRUE(http_get_ok(l.url()));
}

// Each fails: another version, another status, a 2xx other than 200, lowercase, eleven bytes, and
// an empty reply.
TEST(HttpGetOk, StatusLinesThatAreNotReady) {
  struct Case {
    const char* reply;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\n"},
      {"HTTP/1.1 404 Not Found\r\n\r\n"},
      {"HTTP/1.1 201 Created\r\n\r\n"},
      {"http/1.1 200 OK\r\n\r\n"},
      {"HTTP/1.1 20"},
      {""},
  };
  for (const auto& c : cases) {
    TestListener l(answer({c.reply}));
    EXPECT_FALSE(http_get_ok(l.url())) << c.reply;
  }
}

// The first eight-byte piece arrives 200 ms before the rest and already decides the result, with
// no second connection.
TEST(HttpGetOk, StatusInPiecesShorterThanTwelveBytes) {
  TestListener l(answer({"HTTP/1.1", " 200 OK\r\n\r\n"}, milliseconds(200)));
  EXPECT_FALSE(http_get_ok(l.url()));
  EXPECT_EQ(l.connections(), 1);
}

// The handler stays silent for three seconds; the bounds show http_get_ok gives up on its own read
// timeout well before that.
TEST(HttpGetOk, SilencePastReadTimeout) {
  TestListener l([](int fd) {
    char buf[512];
    (void)::recv(fd, buf, sizeof buf, 0);
    std::this_thread::sleep_for(milliseconds(3000));
    test::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(http_get_ok(l.url()));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, milliseconds(1400));
  EXPECT_LT(took, milliseconds(2800));
}

// A port with nothing bound to it refuses the connection.
TEST(HttpGetOk, RefusedConnection) {
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  EXPECT_FALSE(http_get_ok("http://127.0.0.1:" + std::to_string(port) + "/"));
}

TEST(HttpGetOk, UrlsNeverConnected) {
  TestListener l(answer({"HTTP/1.1 200 OK\r\n\r\n"}));
  const std::string port = std::to_string(l.port());
  const std::string cases[] = {
      "https://127.0.0.1:" + port + "/",
      "HTTP://127.0.0.1:" + port + "/",
      " http://127.0.0.1:" + port + "/",
      "http://127.0.0.1/",
      "http://127.0.0.1:/",
      "http://:" + port + "/",
      "http://127.0.0.1:" + port + "x/",
      "http://127.0.0.1:99999/",
      "http://127.0.0.1:" + port + "?q=1",  // the query is part of the authority then
      "http://[::1/",
      "http://[127.0.0.1]:" + port + "/",
      "http://" + std::string(10000, 'a') + ":" + port + "/",
      "http://127.0.0.1:" + std::string(10000, '1') + "/",
      "",
  };
  for (const auto& url : cases) EXPECT_FALSE(http_get_ok(url)) << url.substr(0, 80);
  EXPECT_EQ(l.connections(), 0);
}

TEST(HttpGetOk, LongPathIsSentWhole) {
  TestListener* self = nullptr;
  TestListener l(answer({"HTTP/1.1 200 OK\r\n\r\n"}, milliseconds(0), &self));
  self = &l;
  const std::string path = "/" + std::string(10000, 'p');
  EXPECT_TRUE(http_get_ok(l.url(path)));
  EXPECT_NE(l.first_request().find(path + " HTTP/1.1\r\n"), std::string::npos);
}

// Binding port 0 on ::1 lets the system choose; getsockname reads it back, and a bracketed IPv6
// literal must connect there.
TEST(HttpGetOk, Ipv6Loopback) {
  const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no IPv6 loopback here";
  }
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::thread server([fd] {
    const int conn = ::accept(fd, nullptr, nullptr);
    char buf[512];
    (void)::recv(conn, buf, sizeof buf, 0);
    test::send_text(conn, "HTTP/1.1 200 OK\r\n\r\n");
    ::close(conn);
  });
  EXPECT_TRUE(http_get_ok("http://[::1]:" + std::to_string(ntohs(addr.sin6_port)) + "/"));
  server.join();
  ::close(fd);
}

TEST(FreePort, GivesABindablePort) {
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

TEST(ServerPortFromUrl, Cases) {
  struct Case {
    std::string url;
    std::uint16_t want;
  } cases[] = {
      {"http://127.0.0.1:5173/app", 5173},
      {"http://127.0.0.1:65535", 65535},
      {"http://127.0.0.1:00080/", 80},
      {"http://127.0.0.1:0/", 0},
      {"http://localhost:8080/?next=127.0.0.1:5000", 5000},
      {"http://127.0.0.1:abc/127.0.0.1:4000", 0},
      {"http://127.0.0.1:12x34", 12},
      {"http://127.0.0.1:65536/", 0},
      {"http://127.0.0.1/", 0},
      {"http://127.0.0.1:" + std::string(10000, '9'), 0},
      {"http://127.0.0.1:" + std::string(10000, '0') + "7", 7},
      {"http://127.0.0.10:80/", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    // Reset before each URL, because one with no port leaves SERVER_PORT untouched, as the next
    // test checks.
    SERVER_PORT.store(0);
    server_port_from_url(c.url);
    EXPECT_EQ(SERVER_PORT.load(), c.want) << c.url.substr(0, 60);
  }
}

TEST(ServerPortFromUrl, KeepsAnEarlierValueWhenNothingFound) {
  SERVER_PORT.store(1234);
  server_port_from_url("http://127.0.0.1/");
  EXPECT_EQ(SERVER_PORT.load(), 1234);
}

}  // namespace
}  // namespace vt
