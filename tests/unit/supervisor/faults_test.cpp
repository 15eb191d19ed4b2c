// Faults from outside while the server starts and runs: the server killed by
// someone else, runtime.json replaced by something that is not a file, and a
// data folder this user cannot write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "supervisor/start_server.h"
#include "supervisor/stop_server.h"
#include "test_support.h"

namespace vt {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class Faults : public test::FixtureServerTest {
 protected:
  /// The child's pid once start_server has stored it; -1 after `limit`.
  pid_t child_pid(milliseconds limit = milliseconds(5000)) {
    for (auto end = steady_clock::now() + limit; steady_clock::now() < end;) {
      {
        std::lock_guard<std::mutex> lock(app.state.mutex);
        if (app.state.child) return app.state.child->pid;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return -1;
  }
};

TEST_F(Faults, ServerKilledDuringTheWaitEndsItAtOnce) {
  setenv("FIXTURE_MODE", "noport", 1);  // serves, but never at an address that counts
  const auto start = steady_clock::now();
  auto waiting = std::async(std::launch::async,
                            [&] { return start_server(app, inputs(), milliseconds(20000)); });
  const pid_t pid = child_pid();
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(milliseconds(1000));  // a few passes of the wait
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  const auto r = waiting.get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "The Vantorel server stopped right away (signal: 9 (SIGKILL)). Details: " + log_path());
  EXPECT_LT(steady_clock::now() - start, milliseconds(10000)) << "not waited out to the limit";
  EXPECT_EQ(SERVER_PORT.load(), 0);
}

TEST_F(Faults, ServerKilledAfterItWasReadyIsStoppedQuietly) {
  setenv("FIXTURE_MODE", "ready", 1);
  const auto url = start_server(app, inputs());
  ASSERT_TRUE(url.ok()) << url.error();
  const pid_t pid = child_pid();
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  std::this_thread::sleep_for(milliseconds(200));
  const auto start = steady_clock::now();
  stop_server(app);
  EXPECT_LT(steady_clock::now() - start, milliseconds(3000));
  {
    std::lock_guard<std::mutex> lock(app.state.mutex);
    EXPECT_FALSE(app.state.child.has_value());
  }
  // The dead child was reaped by the stop, not left as a zombie.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(::kill(::getpid(), 0), 0);
  stop_server(app);  // a second stop has nothing left to do
}

TEST_F(Faults, RuntimeJsonThatIsNotAFileWaitsToTheDeadline) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"folder", [](const std::string& p) { test::make_dirs(p + "/sub"); }},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"link to an endless device",
       [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
  };
  constexpr milliseconds kLimit{1500};
  for (const auto& c : cases) {
    test::TempDir data;
    Server server;  // no child: only runtime.json can end the wait
    const std::string path = data / "runtime.json";
    c.make(path);
    // A writer holding the FIFO open must not matter either.
    pid_t writer = -1;
    if (std::string(c.name) == "fifo") {
      writer = ::fork();
      if (writer == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        if (fd >= 0) (void)!::write(fd, "{\"url\":", 7);
        ::pause();
        ::_exit(0);
      }
    }
    const auto start = steady_clock::now();
    const auto r = wait_for_server(server, data.path(), start, kLimit);
    const auto took = steady_clock::now() - start;
    if (writer > 0) {
      ::kill(writer, SIGKILL);
      ::waitpid(writer, nullptr, 0);
    }
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), "The Vantorel server did not answer within 25 seconds. Details: " +
                             (data / "server.log"))
        << c.name;
    EXPECT_GE(took, kLimit) << c.name;
    EXPECT_LT(took, kLimit + milliseconds(1500)) << c.name;
  }
}

/// start_server as a user who may not write the data folder: in a child that
/// drops to "nobody" when we are root, since root writes anywhere.
std::string start_without_write_access(const std::string& data_dir, const SearchInputs& in) {
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe failed>";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
        ::_exit(2);
    }
    test::FakeApp app;
    app.data_dir = data_dir;
    const auto r = start_server(app, in, milliseconds(3000));
    const std::string text = r.ok() ? "started: " + r.value() : r.error();
    (void)!::write(fds[1], text.data(), text.size());
    stop_server(app);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<child failed>";
  return out;
}

TEST_F(Faults, DataFolderNotWritableGivesTheReason) {
  setenv("FIXTURE_MODE", "ready", 1);
  test::make_dirs(*app.data_dir);
  // "nobody" may not reach into the checkout (a clone in root's home), so the
  // server folder it is given lies in the test's own folder.
  const std::string server_dir = root / "server";
  test::make_dirs(server_dir);
  test::write_file(server_dir + "/server.js",
                   test::read_file(test::fixture_server_dir() + "/server.js"));
  SearchInputs in = inputs();
  in.getenv = [node = test::real_node(),
               server_dir](const std::string& name) -> std::optional<std::string> {
    if (name == "VT_NODE") return node;
    if (name == "VT_DIR") return server_dir;
    return std::nullopt;
  };
  for (std::string p = *app.data_dir; p.size() >= root.path().size(); p = p.substr(0, p.rfind('/')))
    ::chmod(p.c_str(), 0555);
  ::chmod(server_dir.c_str(), 0755);
  ::chmod((server_dir + "/server.js").c_str(), 0644);
  const std::string r = start_without_write_access(*app.data_dir, in);
  for (std::string p = *app.data_dir; p.size() >= root.path().size(); p = p.substr(0, p.rfind('/')))
    ::chmod(p.c_str(), 0755);
  EXPECT_EQ(r, "Permission denied (os error 13)");
  struct stat st {};
  EXPECT_NE(::stat(log_path().c_str(), &st), 0) << "no log was made";
}

}  // namespace
}  // namespace vt
