/*
 * Tests stop_server, which ends the child held in app.state. When runtime.json names a different
 * usable pid, it also runs the kill command found on PATH against that pid. Children are sleep
 * processes started here. use_recording_kill puts a script first on PATH that only records its
 * arguments and output targets, so a test can see whether kill ran without signalling anything.
 * Each test gets its own temporary root and data folder, and TearDown kills and reaps every
 * sleeper it started.
 */
#include "supervisor/stop_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <future>

#include "supervisor/runtime_info.h"
#include "supervisor/start_server.h"
#include "test_support.h"

// The sleep processes are started with this process's environment.
extern char** environ;

namespace vt {
namespace {

using std::chrono::milliseconds;

/// Starts `sleep 100` as a child of this test process.
pid_t spawn_sleep() {
  char prog[] = "sleep", arg[] = "100";
  char* argv[] = {prog, arg, nullptr};
  pid_t pid = -1;
  // posix_spawnp looks sleep up on PATH. A failure throws, so the test errors out instead of
  // holding pid -1.
  if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) {
    throw std::runtime_error("cannot start sleep");
  }
  return pid;
}

/// True when `pid` (a child of this process) is still running.
bool running(pid_t pid) {
  int status = 0;
  // WNOHANG returns 0 only while the child is alive and unreaped. An exited child is reaped by
  // this very call, so a second check reports it as not running.
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

class StopServer : public ::testing::Test {
 protected:
  void SetUp() override {
    app.data_dir = root / "data";
    test::make_dirs(*app.data_dir);
  }
  void TearDown() override {
    for (pid_t pid : sleepers) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

  /// Puts a `kill` first on PATH that only records how it was run.
  void use_recording_kill() {
    const std::string bin = root / "bin";
    // For each run, the script appends three lines: the argument count and first argument, then
    // where its stdout and stderr point. Several runs therefore add up in one record.
    test::write_file(bin + "/kill",
                     "#!/bin/sh\nout=$(readlink /proc/$$/fd/1)\nerr=$(readlink /proc/$$/fd/2)\n"
                     "printf '%s\\n' \"$#:$1\" \"$out\" \"$err\" >> " +
                         record() + "\n");
    ::chmod((bin + "/kill").c_str(), 0755);
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
  }
  std::string record() const { return root / "kill-record"; }
  /// What the recording kill wrote; empty when it never ran.
  std::string recorded() const {
    // A missing record file gives empty text, which the tests read as kill never having run.
    return std::filesystem::exists(record()) ? test::read_file(record()) : std::string();
  }

  pid_t sleeper() {
    sleepers.push_back(spawn_sleep());
    return sleepers.back();
  }
  // Puts a child into app.state the way start_server would. A wait_status marks it as already
  // reaped.
  void hold_child(pid_t pid, std::optional<int> wait_status = std::nullopt) {
    std::lock_guard<std::mutex> lock(app.state.mutex);
    app.state.child = ChildProcess{pid, wait_status};
  }
  void write_runtime(const std::string& content) {
    test::write_file(*app.data_dir + "/runtime.json", content);
  }
  bool server_empty() {
    std::lock_guard<std::mutex> lock(app.state.mutex);
    return !app.state.child.has_value();
  }

  test::TempDir root;
  test::FakeApp app;
  std::vector<pid_t> sleepers;
};

TEST_F(StopServer, ForeignPidGetsSigtermFromTheRealKill) {
  const pid_t server = sleeper();
  const pid_t foreign = sleeper();
  hold_child(server);
  write_runtime(R"({"url": "http://127.0.0.1:1/", "pid": )" + std::to_string(foreign) + "}");
  // The real kill sends its default SIGTERM to the pid from runtime.json. The held child is killed
  // and reaped by stop_server itself, which leaves waitpid failing with ECHILD.
  stop_server(app);

  int status = 0;
  ASSERT_EQ(::waitpid(foreign, &status, 0), foreign);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // The server child was killed and reaped by stop_server.
  EXPECT_EQ(::waitpid(server, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_TRUE(server_empty());
}

TEST_F(StopServer, KillRunsWithOnePidArgumentAndNoOutput) {
  use_recording_kill();
  hold_child(sleeper());
  const pid_t foreign = sleeper();
  write_runtime(R"({"pid": )" + std::to_string(foreign) + "}");
  stop_server(app);
  // kill gets exactly one argument, the pid, and both its output streams are /dev/null.
  EXPECT_EQ(recorded(), "1:" + std::to_string(foreign) + "\n/dev/null\n/dev/null\n");
  EXPECT_TRUE(running(foreign)) << "the recording kill signals nothing";
}

TEST_F(StopServer, UsablePidBounds) {
  use_recording_kill();
  // 2 and 2147483647 are the smallest and largest pids that lead to a kill run.
  for (const char* pid : {"2", "2147483647"}) {
    hold_child(sleeper());
    write_runtime(std::string(R"({"pid": )") + pid + "}");
    stop_server(app);
  }
  EXPECT_EQ(recorded(), "1:2\n/dev/null\n/dev/null\n1:2147483647\n/dev/null\n/dev/null\n");
}

TEST_F(StopServer, NoKillForUnusablePids) {
  use_recording_kill();
  struct Case {
    std::string name, content;
  };
  const pid_t server = sleeper();
  // No kill runs for a pid equal to the held child or to this process, a pid outside
  // 2..2147483647, a value that is not a whole number, or a file that lacks the key, is malformed
  // or exceeds kRuntimeJsonMaxBytes. The child is still cleared each time.
  std::vector<Case> cases = {
      {"the child's", R"({"pid": )" + std::to_string(server) + "}"},
      {"our own", R"({"pid": )" + std::to_string(::getpid()) + "}"},
      {"zero", R"({"pid": 0})"},
      {"one", R"({"pid": 1})"},
      {"negative", R"({"pid": -5})"},
      {"fraction", R"({"pid": 3.5})"},
      {"text", R"({"pid": "123"})"},
      {"u32 max", R"({"pid": 4294967295})"},
      {"past u32", R"({"pid": 4294967296})"},
      {"missing", R"({"url": "http://127.0.0.1:1/"})"},
      {"not an object", R"([1234])"},
      {"half", R"({"pid": 1234)"},
      {"binary", std::string("\xff\x00\xfe{\"pid\": 1234}", 16)},
      {"huge", R"({"pid": 1234, "pad": ")" + std::string(kRuntimeJsonMaxBytes, 'x') + "\"}"},
  };
  for (const auto& c : cases) {
    // Each case needs a child in Server, or stop_server would not look at all.
    hold_child(c.name == "the child's" ? server : sleeper());
    write_runtime(c.content);
    stop_server(app);
    EXPECT_EQ(recorded(), "") << c.name;
    EXPECT_TRUE(server_empty());
  }
}

TEST_F(StopServer, NoChildNoKill) {
  use_recording_kill();
  const pid_t foreign = sleeper();
  write_runtime(R"({"pid": )" + std::to_string(foreign) + "}");
  // Without a held child no kill runs, so the foreign sleeper survives.
  stop_server(app);
  EXPECT_EQ(recorded(), "");
  EXPECT_TRUE(running(foreign));
}

TEST_F(StopServer, SecondCallDoesNothing) {
  use_recording_kill();
  hold_child(sleeper());
  const pid_t foreign = sleeper();
  write_runtime(R"({"pid": )" + std::to_string(foreign) + "}");
  stop_server(app);
  const std::string after_first = recorded();
  EXPECT_FALSE(after_first.empty());
  // The first call empties app.state, so the second adds nothing to the record.
  stop_server(app);
  EXPECT_EQ(recorded(), after_first);
}

TEST_F(StopServer, ReapedChildIsNotSignalledAgain) {
  use_recording_kill();
  // A pid whose exit was observed may already name another process.
  const pid_t other = sleeper();
  // Wait status 0 marks the child as reaped, so it gets no signal and is only cleared from
  // app.state.
  hold_child(other, 0);
  stop_server(app);
  EXPECT_TRUE(running(other));
  EXPECT_TRUE(server_empty());
}

TEST_F(StopServer, UnknownDataFolderStillKillsTheChild) {
  use_recording_kill();
  const pid_t server = sleeper();
  hold_child(server);
  app.data_dir.reset();
  // With no data folder no kill runs, yet the held child is still killed and reaped.
  stop_server(app);
  EXPECT_EQ(::waitpid(server, nullptr, WNOHANG), -1) << "reaped";
  EXPECT_EQ(recorded(), "");
}

TEST_F(StopServer, RealServerKilledReapedAndRuntimeJsonKept) {
  use_recording_kill();
  // The data folder sits below missing parents, so start_server has to create them.
  app.data_dir = root / "data/com.quellwick.vantorel";
  setenv("FIXTURE_MODE", "ready", 1);
  const SearchInputs in = test::fixture_inputs();
  ASSERT_TRUE(start_server(app, in).ok());
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(app.state.mutex);
    pid = app.state.child->pid;
  }
  // The content is read before stopping, to show that stop_server leaves runtime.json unchanged.
  const std::string runtime_before = test::read_file(*app.data_dir + "/runtime.json");
  stop_server(app);
  // ECHILD from waitpid and a failing kill(pid, 0) show the server was reaped and is gone.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_TRUE(server_empty());
  // runtime.json names the child itself: no kill command.
  EXPECT_EQ(recorded(), "");
  EXPECT_EQ(test::read_file(*app.data_dir + "/runtime.json"), runtime_before);
}

TEST_F(StopServer, ServerPidFromRuntimeJsonGetsSigterm) {
  app.data_dir = root / "data/com.quellwick.vantorel";
  const pid_t foreign = sleeper();
  setenv("FIXTURE_MODE", "ready", 1);
  // FIXTURE_PID makes the fixture name the sleeper in runtime.json, so stop_server sends it
  // SIGTERM through the real kill.
  setenv("FIXTURE_PID", std::to_string(foreign).c_str(), 1);
  const SearchInputs in = test::fixture_inputs();
  ASSERT_TRUE(start_server(app, in).ok());
  stop_server(app);
  int status = 0;
  ASSERT_EQ(::waitpid(foreign, &status, 0), foreign);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST_F(StopServer, StopDuringTheWaitEndsItWithTheTimeoutMessage) {
  app.data_dir = root / "data/com.quellwick.vantorel";
  setenv("FIXTURE_MODE", "noport", 1);
  const SearchInputs in = test::fixture_inputs();
  // start_server runs on another thread with a 2.5 s limit, against a server that never gives a
  // port. Stopping it from this thread after 1 s ends the wait with the timeout message and leaves
  // app.state empty.
  auto waiting =
      std::async(std::launch::async, [&] { return start_server(app, in, milliseconds(2500)); });
  std::this_thread::sleep_for(milliseconds(1000));
  stop_server(app);
  const auto r = waiting.get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "The Vantorel server did not answer within 25 seconds. Details: " +
                           *app.data_dir + "/server.log");
  EXPECT_TRUE(server_empty());
}

}  // namespace
}  // namespace vt
