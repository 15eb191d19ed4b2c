/*
 * Tests start_server and wait_for_server against a fixture server whose behaviour is chosen
 * through FIXTURE_MODE and related variables. start_server finds Node and the server folder from
 * SearchInputs and creates the data folder. It opens server.log, removes an old runtime.json and
 * spawns the server, then polls until runtime.json names a URL that answers or the limit runs out.
 * The result is an Expected<std::string> holding either the URL or a user-facing message. The
 * child is kept in app.state under its mutex, where stop_server later finds it.
 */
#include "supervisor/start_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>

#include "supervisor/stop_server.h"
#include "test_support.h"

// The second copy of this program gets this environment as it stands, including
// VT_TEST_SECOND_COPY.
extern char** environ;

namespace vt {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

/// A short answer limit for servers that are never ready; the full 25 s is run
/// by the tests named so.
constexpr milliseconds kShortLimit{3000};

/// A run against the fixture server in a temporary data folder.
class StartServer : public test::FixtureServerTest {
 protected:
  // The mode is set in this process's environment before the start, so the spawned server inherits
  // it.
  Expected<std::string> run(const char* mode, milliseconds limit = kServerAnswerLimit) {
    setenv("FIXTURE_MODE", mode, 1);
    return start_server(app, inputs(), limit);
  }

  std::string runtime_path() const { return *app.data_dir + "/runtime.json"; }
  nlohmann::json runtime() const { return nlohmann::json::parse(test::read_file(runtime_path())); }
  // Reads under the same mutex that guards app.state elsewhere, and gives -1 when no child is
  // held.
  pid_t child_pid() {
    std::lock_guard<std::mutex> lock(app.state.mutex);
    return app.state.child ? app.state.child->pid : -1;
  }
};

// app.environment is captured before the next two setenv calls, so those variables must not reach
// the server. The child gets exactly the captured set, with VT_HOME replaced by the data folder
// and VT_APP set to 1.
TEST_F(StartServer, ServerEnvironmentIsTheOneAtStartWithItsTwoVariables) {
  setenv("FIXTURE_MODE", "ready", 1);
  setenv("VT_HOME", "/wrong/home", 1);
  setenv("VT_APP", "0", 1);
  app.environment = current_environment();
  // What the program sets for itself after its start.
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  setenv("VT_TEST_SET_AFTER_START", "1", 1);
  const auto url = start_server(app, inputs());
  unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
  unsetenv("VT_TEST_SET_AFTER_START");
  ASSERT_TRUE(url.ok()) << url.error();

  std::map<std::string, std::string> want;
  for (const std::string& entry : *app.environment) {
    // Each entry is split at its first '=', so a value that itself contains '=' stays whole.
    const auto eq = entry.find('=');
    want[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  want["VT_HOME"] = *app.data_dir;
  want["VT_APP"] = "1";
  using Variables = std::map<std::string, std::string>;
  EXPECT_EQ(runtime()["seen"]["env"].get<Variables>(), want);
}

TEST_F(StartServer, ReadyServerGivesItsUrlAndPort) {
  setenv("VT_HOME", "/wrong/home", 1);  // replaced in the child
  setenv("VT_APP", "0", 1);
  setenv("FIXTURE_PATH", "/app?x=1", 1);
  const auto start = steady_clock::now();
  const auto url = run("ready");
  const auto took = steady_clock::now() - start;
  ASSERT_TRUE(url.ok()) << url.error();
  // At least 250 ms, because a pass of the wait starts with a 250 ms pause before the file is
  // read.
  EXPECT_GE(took, milliseconds(250));

  const auto info = runtime();
  EXPECT_EQ(url.value(), info["url"].get<std::string>());
  const auto& seen = info["seen"];
  // The server was started as "server.js --port N". N must match the URL and SERVER_PORT and be
  // plain decimal, and FIXTURE_PATH's path and query follow the port unchanged.
  const std::string port = seen["argv"][2].get<std::string>();
  EXPECT_EQ(url.value(), "http://127.0.0.1:" + port + "/app?x=1");
  EXPECT_EQ(SERVER_PORT.load(), std::stoi(port));
  EXPECT_EQ(port, std::to_string(std::stoi(port))) << "decimal without leading zeros";
  EXPECT_EQ(seen["argv"][0], "server.js");
  EXPECT_EQ(seen["argv"][1], "--port");
  EXPECT_EQ(seen["argv"].size(), 3u);
  EXPECT_EQ(seen["cwd"], test::fixture_server_dir());
  EXPECT_EQ(seen["VT_HOME"], *app.data_dir);
  EXPECT_EQ(seen["VT_APP"], "1");
  // stdin is /dev/null and both output streams go to server.log. The log must not also be open at
  // any other descriptor number.
  EXPECT_EQ(seen["stdin"], "/dev/null");
  EXPECT_EQ(seen["stdout"], log_path());
  EXPECT_EQ(seen["stderr"], log_path());
  for (const auto& [fd, target] : seen["fds"].items()) {
    if (fd != "1" && fd != "2") {
      EXPECT_NE(target, log_path()) << "log leaked as fd " << fd;
    }
  }
  // The child stays in this process's group and is its direct child.
  EXPECT_EQ(seen["pgrp"], ::getpgrp()) << "no new process group";
  EXPECT_EQ(seen["ppid"], ::getpid());

  EXPECT_EQ(child_pid(), info["pid"].get<int>());
  struct stat st {};
  ASSERT_EQ(::stat(log_path().c_str(), &st), 0);
  // The log's mode is 0666 filtered by the umask. The umask is read by setting it to 0 and
  // restoring it at once; with umask 022, for example, the expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(StartServer, ReadsItsInputsFromThisProcess) {
  setenv("VT_NODE", test::real_node().c_str(), 1);
  setenv("VT_DIR", test::fixture_server_dir().c_str(), 1);
  setenv("FIXTURE_MODE", "ready", 1);
  // Without an inputs argument, start_server gathers them from this process, so VT_NODE and VT_DIR
  // in the real environment decide the search.
  const auto url = start_server(app);
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(url.value(), runtime()["url"].get<std::string>());
}

// Runs in a second copy of this test program, started with a command line that
// is not UTF-8 and names the server folder with --vt-dir.
TEST_F(StartServer, CommandLineNotUtf8StillStarts) {
  // The second copy, marked by VT_TEST_SECOND_COPY, can find the server folder only through
  // --vt-dir, because VT_DIR is removed.
  if (std::getenv("VT_TEST_SECOND_COPY") != nullptr) {
    unsetenv("VT_DIR");
    setenv("VT_NODE", test::real_node().c_str(), 1);
    setenv("FIXTURE_MODE", "ready", 1);
    const auto url = start_server(app);
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(runtime()["seen"]["cwd"], test::fixture_server_dir());
    return;
  }
  const std::string self = "/proc/self/exe";
  const std::string filter = "--gtest_filter=StartServer.CommandLineNotUtf8StillStarts";
  const std::string dir = test::fixture_server_dir();
  // The program name and one argument carry bytes that are not UTF-8. The gtest filter limits the
  // second copy to this single test.
  std::vector<std::string> args = {"supervisor_tests\xff", filter, "\xff\xfe", "--vt-dir", dir};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv("VT_TEST_SECOND_COPY", "1", 1);
  pid_t pid = -1;
  // /proc/self/exe starts this same binary. The marker is unset right afterwards so that later
  // tests in this process do not see it.
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  unsetenv("VT_TEST_SECOND_COPY");
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // The copy's exit status carries its test result, and is zero only when its start succeeded.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second copy's start failed";
}

TEST_F(StartServer, DataFolderMadeWithParents) {
  ASSERT_TRUE(run("ready").ok());
  struct stat st {};
  // After a successful start the data path must exist and be a directory.
  ASSERT_EQ(::stat(app.data_dir->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(StartServer, ExitAtOnce) {
  // An exit before the server is ready gives the exit status and the log path. The child is kept
  // in app.state with its wait status set.
  const auto r = run("exit");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "The Vantorel server stopped right away (exit status: 0). Details: " + log_path());
  // The reaped child stays in Server.
  std::lock_guard<std::mutex> lock(app.state.mutex);
  ASSERT_TRUE(app.state.child.has_value());
  EXPECT_TRUE(app.state.child->wait_status.has_value());
}

TEST_F(StartServer, KilledBySignal) {
  // A death by signal is reported with the signal's number and name instead of an exit status.
  const auto r = run("sigkill");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "The Vantorel server stopped right away (signal: 9 (SIGKILL)). Details: " + log_path());
}

TEST_F(StartServer, ExitBeatsAReadyAddressInTheSamePass) {
  // The child has ended (not yet reaped) and runtime.json names an address that
  // answers: the pass polls before it reads the file, so the exit wins. Set up
  // by hand because a real server cannot write and exit in one atomic step.
  test::TestListener l([](int fd) { test::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n"); });
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(3);
  siginfo_t info{};
  // WNOWAIT waits until the child has ended but leaves it unreaped, so wait_for_server's own poll
  // still finds the exit.
  ASSERT_EQ(waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0);
  test::make_dirs(*app.data_dir);
  // The child's own pid, so that stopping afterwards runs no kill command.
  test::write_file(runtime_path(), nlohmann::json{{"url", l.url()}, {"pid", pid}}.dump());
  {
    std::lock_guard<std::mutex> lock(app.state.mutex);
    app.state.child = ChildProcess{pid, std::nullopt};
  }
  // wait_for_server is called directly on the hand-built state. Zero listener connections show the
  // address was never probed, and SERVER_PORT stays 0.
  const auto r = wait_for_server(app.state, *app.data_dir, steady_clock::now(), kShortLimit);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "The Vantorel server stopped right away (exit status: 3). Details: " + log_path());
  EXPECT_EQ(l.connections(), 0);
  EXPECT_EQ(SERVER_PORT.load(), 0);
}

TEST_F(StartServer, HalfWrittenRuntimeJsonIsWaitedOut) {
  // A runtime.json that cannot be parsed yet is treated as not written, and a later pass picks up
  // the whole object.
  const auto r = run("half");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), runtime()["url"].get<std::string>());
}

TEST_F(StartServer, StaleRuntimeJsonDeletedBeforeSpawn) {
  // The leftover file points at a listener that would answer. With the server delayed by a second,
  // a start that read the old file would return the stale URL and connect to it.
  test::TestListener stale([](int fd) { test::send_text(fd, "HTTP/1.1 200 OK\r\n\r\n"); });
  test::write_file(runtime_path(), R"({"url": ")" + stale.url() + R"(", "pid": 1})");
  setenv("FIXTURE_DELAY_MS", "1000", 1);
  const auto r = run("slow");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_NE(r.value(), stale.url());
  EXPECT_EQ(stale.connections(), 0);
}

TEST_F(StartServer, Http10ServerNeverReady) {
  // An HTTP/1.0 reply does not count as ready. The message text stays the same under the shorter
  // limit, and the child is left running in app.state.
  const auto r = run("http10", kShortLimit);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "The Vantorel server did not answer within 25 seconds. Details: " + log_path())
      << test::read_file(log_path());
  EXPECT_EQ(SERVER_PORT.load(), 0);
  // The child is left running in Server.
  const pid_t pid = child_pid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), 0);
}

TEST_F(StartServer, HttpsUrlNeverReady) {
  // A URL with the https scheme never becomes ready and ends with the timeout message.
  const auto r = run("https", kShortLimit);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "The Vantorel server did not answer within 25 seconds. Details: " + log_path());
}

TEST_F(StartServer, UrlWithoutPortTakesTheFull25Seconds) {
  const auto start = steady_clock::now();
  // A URL without a port can never be probed, so the default full limit runs out; kShortLimit is
  // not passed here.
  const auto r = run("noport");
  const auto took = steady_clock::now() - start;
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "The Vantorel server did not answer within 25 seconds. Details: " + log_path());
  EXPECT_GE(took, milliseconds(25000));
  // One pass (250 ms pause, poll, file, failed probe) at most past the limit.
  EXPECT_LT(took, milliseconds(27500));
  EXPECT_EQ(SERVER_PORT.load(), 0);
}

TEST_F(StartServer, RelativeNodePathIsTakenFromOurWorkingDirectory) {
  // The child runs in the server folder; the Node path was found here.
  test::make_dirs(root / "cwd");
  ASSERT_EQ(::symlink(test::real_node().c_str(), (root / "cwd/mynode").c_str()), 0);
  // The symlink is made in this folder and the process moves into it, so "mynode" resolves only
  // from here.
  ASSERT_EQ(::chdir((root / "cwd").c_str()), 0);
  SearchInputs in;
  in.getenv = [](const std::string& name) -> std::optional<std::string> {
    if (name == "VT_NODE") return "mynode";
    if (name == "VT_DIR") return test::fixture_server_dir();
    return std::nullopt;
  };
  setenv("FIXTURE_MODE", "ready", 1);
  // Success shows that the Node path is resolved against this process's folder, not the child's.
  const auto r = start_server(app, in);
  EXPECT_TRUE(r.ok()) << r.error();
}

TEST_F(StartServer, LogAppendedAcrossRuns) {
  // server.log is opened for appending, so the earlier text and the lines of both runs stay.
  test::write_file(log_path(), "earlier text\n");
  ASSERT_FALSE(run("exit").ok());
  // stop_server empties app.state between the two runs.
  stop_server(app);
  ASSERT_FALSE(run("exit").ok());
  const std::string log = test::read_file(log_path());
  const std::string one = "out: started in mode exit\nerr: started in mode exit\n";
  // Both streams land in the one file; the order of out and err within a run
  // is the server's own.
  EXPECT_EQ(log.substr(0, 13), "earlier text\n");
  // One run's text is 52 bytes, so the log must be exactly 13 + 104 = 117 bytes, with nothing else
  // written.
  EXPECT_EQ(log.size(), 13 + 2 * one.size()) << log;
  std::size_t outs = 0, errs = 0;
  // Each marker is counted on its own, so either order of out and err lines is accepted.
  for (std::size_t at = 0; (at = log.find("out: started", at)) != std::string::npos; ++at) ++outs;
  for (std::size_t at = 0; (at = log.find("err: started", at)) != std::string::npos; ++at) ++errs;
  EXPECT_EQ(outs, 2u);
  EXPECT_EQ(errs, 2u);
}

// One failing start. arrange moves the app and inputs away from a working setup, and want builds
// the expected message from that same app and root.
struct FailureCase {
  const char* name;
  std::function<void(test::FakeApp&, SearchInputs&, const test::TempDir&)> arrange;
  std::function<std::string(const test::FakeApp&, const test::TempDir&)> want;
};

// Shows the case name in gtest output instead of the raw bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartFailures : public StartServer, public ::testing::WithParamInterface<FailureCase> {};

// FIXTURE_MODE is "ready", so any failure comes from the arranged setup. Every case must leave no
// child in app.state.
TEST_P(StartFailures, ReturnsTheMessageAndLeavesServerEmpty) {
  SearchInputs in = inputs();
  GetParam().arrange(app, in, root);
  setenv("FIXTURE_MODE", "ready", 1);
  const auto r = start_server(app, in, kShortLimit);
  ASSERT_FALSE(r.ok()) << r.value();
  EXPECT_EQ(r.error(), GetParam().want(app, root));
  std::lock_guard<std::mutex> lock(app.state.mutex);
  EXPECT_FALSE(app.state.child.has_value());
}

// Returns a getenv that answers only the given names. The map is copied into the lambda so it
// outlives this call.
decltype(SearchInputs::getenv) env_with(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

std::vector<FailureCase> failure_cases() {
  const std::string not_found_dir =
      "Vantorel's server.js was not found. For now start this app from inside your project "
      "folder, or run it with --vt-dir <the vantorel folder>.";
  return {
      {"NodeNotFound",
       [](test::FakeApp&, SearchInputs& in, const test::TempDir&) {
         // Only VT_DIR is known and the well-known list is cleared, so the Node search finds
         // nothing.
         in.getenv = env_with({{"VT_DIR", test::fixture_server_dir()}});
         in.well_known_nodes.clear();
       },
       [](const test::FakeApp&, const test::TempDir&) {
         return std::string(
             "Node.js was not found. Install the LTS version from https://nodejs.org/, then "
             "open Vantorel again.");
       }},
      {"ServerFolderNotFound",
       [](test::FakeApp&, SearchInputs& in, const test::TempDir&) {
         // Only VT_NODE is given, so the server folder is not found and the general not-found
         // message comes back.
         in.getenv = env_with({{"VT_NODE", test::real_node()}});
       },
       [not_found_dir](const test::FakeApp&, const test::TempDir&) { return not_found_dir; }},
      {"VtDirWithoutServerJs",
       [](test::FakeApp&, SearchInputs& in, const test::TempDir& root) {
         // A VT_DIR without server.js gets its own message naming that folder instead of the
         // general one.
         in.getenv = env_with({{"VT_NODE", test::real_node()}, {"VT_DIR", root.path()}});
       },
       [](const test::FakeApp&, const test::TempDir& root) {
         return "VT_DIR is set but has no server.js: " + root.path();
       }},
      {"DataFolderUnknown",
       [](test::FakeApp& app, SearchInputs&, const test::TempDir&) { app.data_dir.reset(); },
       [](const test::FakeApp&, const test::TempDir&) { return std::string("unknown path"); }},
      {"DataFolderBelowAFile",
       [](test::FakeApp& app, SearchInputs&, const test::TempDir& root) {
         // A regular file inside the path makes creating the folders below it fail with ENOTDIR,
         // reported with the full data path.
         test::write_file(root / "file", "x");
         app.data_dir = root / "file/sub/com.quellwick.vantorel";
       },
       [](const test::FakeApp& app, const test::TempDir&) {
         return "Could not create " + *app.data_dir + ": Not a directory (os error 20)";
       }},
      {"DataFolderIsAFile",
       [](test::FakeApp& app, SearchInputs&, const test::TempDir&) {
         // A file already standing where the data folder belongs fails with EEXIST.
         test::write_file(*app.data_dir, "x");
       },
       [](const test::FakeApp& app, const test::TempDir&) {
         return "Could not create " + *app.data_dir + ": File exists (os error 17)";
       }},
      {"LogCannotBeOpened",
       [](test::FakeApp& app, SearchInputs&, const test::TempDir&) {
         // A folder named server.log makes opening the log fail. The message is the bare system
         // error with no prefix.
         test::make_dirs(*app.data_dir + "/server.log");
       },
       [](const test::FakeApp&, const test::TempDir&) {
         return std::string("Is a directory (os error 21)");
       }},
      {"NodeNotExecutable",
       [](test::FakeApp&, SearchInputs& in, const test::TempDir& root) {
         // Mode 0644 makes the exec fail with EACCES, reported together with the Node path.
         test::write_file(root / "node", "not a program\n");
         ::chmod((root / "node").c_str(), 0644);
         in.getenv = env_with({{"VT_NODE", root / "node"}, {"VT_DIR", test::fixture_server_dir()}});
       },
       [](const test::FakeApp&, const test::TempDir& root) {
         return "Could not start Node (" + (root / "node") + "): Permission denied (os error 13)";
       }},
      {"NodeNotAProgram",
       [](test::FakeApp&, SearchInputs& in, const test::TempDir& root) {
         // Bytes with the executable bit set that do not form a runnable program make the exec
         // fail with ENOEXEC.
         test::write_file(root / "node", std::string("\x7f"
                                                     "ELF\x01\x02",
                                                     6));
         ::chmod((root / "node").c_str(), 0755);
         in.getenv = env_with({{"VT_NODE", root / "node"}, {"VT_DIR", test::fixture_server_dir()}});
       },
       [](const test::FakeApp&, const test::TempDir& root) {
         return "Could not start Node (" + (root / "node") + "): Exec format error (os error 8)";
       }},
  };
}

// Each case runs as its own test, named by its name field.
INSTANTIATE_TEST_SUITE_P(Cases, StartFailures, ::testing::ValuesIn(failure_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt
