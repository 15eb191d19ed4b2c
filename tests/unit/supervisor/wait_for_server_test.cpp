/*
 * Checks wait_for_server, which reads runtime.json from a folder, probes the URL it names, and
 * returns that URL once an HTTP answer comes; otherwise it returns a fixed timeout message naming
 * server.log. Each test gets a fresh folder and a Server whose child is a live sleep process, so
 * the child looks running unless a test marks it ended. SERVER_PORT is cleared first so a test can
 * see the wait set it. The cases cover the ready path, an empty Server, a limit already spent, and
 * runtime files that must never lead to a probe.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>

#include "supervisor/runtime_info.h"
#include "supervisor/start_server.h"
#include "test_support.h"

// environ is handed to posix_spawnp so the sleep child inherits the test process's environment.
extern char** environ;

namespace vt {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// Waits with a live `sleep` child in Server and a runtime.json of our making.
class WaitForServer : public ::testing::Test {
 protected:
  void SetUp() override {
    SERVER_PORT.store(0);
    char prog[] = "sleep", arg[] = "100";
    char* argv[] = {prog, arg, nullptr};
    // A 100-second sleep keeps the child alive for the whole test.
    ASSERT_EQ(posix_spawnp(&child_, "sleep", nullptr, nullptr, argv, environ), 0);
    // The second field is wait_status; left empty, the child counts as running, and
    // LimitPassedWhenAPassBeginsEndsAtOnce sets it to 0 to mark it ended.
    server.child = ChildProcess{child_, std::nullopt};
  }
  // Killing and reaping here keeps each test from leaving a sleep process or a zombie behind.
  void TearDown() override {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  void write_runtime(const std::string& content) {
    test::write_file(dir / "runtime.json", content);
  }
  // Every timeout is expected to give this exact text, naming the log beside runtime.json.
  std::string timeout_message() const {
    return "The Vantorel server did not answer within 25 seconds. Details: " + (dir / "server.log");
  }

  test::TempDir dir;
  Server server;
  pid_t child_ = -1;
};

TEST_F(WaitForServer, AnsweringUrlIsReturnedUnchanged) {
  test::TestListener l([](int fd) { test::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n"); });
  const std::string url = l.url("/app");
  // The keys pid and extra are tolerated; only url decides the result, and its port must end up in
  // SERVER_PORT.
  write_runtime(R"({"url": ")" + url + R"(", "pid": 12, "extra": [1, 2]})");
  const auto start = steady_clock::now();
  const auto r = wait_for_server(server, dir.path(), start);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), url);
  EXPECT_EQ(SERVER_PORT.load(), l.port());
  // The lower bound shows the first probe comes after one pause of at least 250 ms, not at once.
  EXPECT_GE(steady_clock::now() - start, milliseconds(250)) << "first probe after one pause";
}

TEST_F(WaitForServer, EmptyServerIsNotPolled) {
  // With no child to watch, the wait still finds the URL and succeeds.
  server.child.reset();
  test::TestListener l([](int fd) { test::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n"); });
  write_runtime(R"({"url": ")" + l.url() + R"("})");
  EXPECT_TRUE(wait_for_server(server, dir.path(), steady_clock::now()).ok());
}

TEST_F(WaitForServer, LimitPassedWhenAPassBeginsEndsAtOnce) {
  // Even a child that has ended is not looked at once the time is up.
  server.child->wait_status = 0;
  const auto start = steady_clock::now();
  // A start lying kServerAnswerLimit in the past means the limit is spent before the first pass,
  // so the timeout returns within 200 ms without probing or checking the child.
  const auto r = wait_for_server(server, dir.path(), start - kServerAnswerLimit);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), timeout_message());
  EXPECT_LT(steady_clock::now() - start, milliseconds(200));
}

TEST_F(WaitForServer, BadRuntimeJsonOnlyCostsPasses) {
  test::TestListener l([](int fd) { test::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n"); });
  const std::string port = std::to_string(l.port());
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"huge", R"({"url": "http://127.0.0.1:)" + port + R"(/", "pad": ")" +
                   std::string(8 * kRuntimeJsonMaxBytes, 'x') + "\"}"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\x00\x00\xff\xfe", 12)},
      {"long url", R"({"url": "http://127.0.0.1:)" + port + "/" + std::string(10000, 'a') + "\"}"},
      {"long host", R"({"url": "http://)" + std::string(10000, 'h') + ":" + port + "/\"}"},
      {"url not a string", R"({"url": 5173})"},
      {"nested", std::string(100000, '[') + std::string(100000, ']')},
      {"not utf8", "{\"url\": \"http://127.0.0.1:" + port + "/\xff\"}"},
  };
  for (const auto& c : cases) {
    write_runtime(c.content);
    const auto start = steady_clock::now();
    // The fourth argument bounds each wait to 800 ms, which is why the check below can demand
    // under 3000 ms.
    const auto r = wait_for_server(server, dir.path(), start, milliseconds(800));
    const auto took = steady_clock::now() - start;
    // Only the long url case names an answering server with a usable address, so it alone
    // succeeds; the others just run out of time.
    if (std::string(c.name) == "long url") {
      // An answering server with a long path is ready like any other.
      EXPECT_TRUE(r.ok()) << c.name;
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), timeout_message()) << c.name;
    EXPECT_LT(took, milliseconds(3000)) << c.name;
  }
  // One connection in all proves no bad file led to a probe; the huge file even holds a valid url
  // but is eight times kRuntimeJsonMaxBytes.
  EXPECT_EQ(l.connections(), 1) << "only the long url was probed";
}

}  // namespace
}  // namespace vt
