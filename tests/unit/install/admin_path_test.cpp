// An install run by an unprivileged user (nobody) against a bundle in a folder
// it may not write: the swap is refused and the administrator path is taken.
// The privileged runner is replaced by a double that hands the script to this
// (root) process, which cancels or runs it as the administrator would.

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/unique_fd.h"
#include "install/install_update.h"
#include "install/spawn.h"
#include "install_test_support.h"

namespace vt {
namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
/// The child's exit code when it cannot become the unprivileged user.
constexpr int kCannotDropPrivileges = 77;

bool write_all(int fd, const std::string& data) {
  for (std::size_t done = 0; done < data.size();) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

/// Reads up to the first NUL byte (or the end).
std::string read_until_nul(int fd) {
  std::string out;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\0') out += c;
  return out;
}

struct Outcome {
  int exit_code = -1;
  std::string script;
  /// What the user's side wrote to its standard error.
  std::string user_stderr;
};

/// Installs `archive` for the executable `exe` as nobody; the privileged runner
/// double sends the script here, and `approve` decides whether root runs it.
Outcome install_as_nobody(const std::vector<unsigned char>& archive, const std::string& exe,
                          const std::string& scratch, bool approve,
                          const std::string& stderr_file) {
  int to_parent[2], to_child[2];
  if (::pipe(to_parent) != 0 || ::pipe(to_child) != 0) return {};
  UniqueFd err(::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!err.valid()) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(err.get(), STDERR_FILENO);
    ::close(to_parent[0]);
    ::close(to_child[1]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
      ::_exit(kCannotDropPrivileges);
    InstallOptions o;
    o.temp_dir = scratch;
    o.home_dir = scratch;
    o.exchange_helper = VT_EXCHANGE_HELPER;
    const int out = to_parent[1], in = to_child[0];
    o.run_as_admin = [out, in](const std::string& script) -> Expected<std::monostate> {
      char verdict = 0;
      if (!write_all(out, script + '\0') || ::read(in, &verdict, 1) != 1)
        return Unexpected("no verdict");
      if (verdict != '1') return Unexpected("authentication was cancelled");
      return std::monostate{};
    };
    auto r = install_update(archive, exe, o);
    ::_exit(r.ok() ? 0 : 1);
  }
  ::close(to_parent[1]);
  ::close(to_child[0]);
  UniqueFd from_child(to_parent[0]), to_child_fd(to_child[1]);
  Outcome outcome;
  outcome.script = read_until_nul(from_child.get());
  if (!outcome.script.empty()) {
    bool ran = false;
    if (approve) {
      auto status = run_and_wait({"/bin/sh", "-c", outcome.script}, Streams::kInherited);
      ran = status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }
    const char verdict = ran ? '1' : '0';
    (void)::write(to_child_fd.get(), &verdict, 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.user_stderr = test::read_file(stderr_file);
  return outcome;
}

/// Removes a folder outside the test's own temporary folder at the end.
struct RemovedAtEnd {
  std::string path;
  ~RemovedAtEnd() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

TEST(AdminPath, UnwritableBundleFolderAsksTheAdministrator) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the user nobody and as root";
  // The user's temporary folder on the bundle's file system, and on another one
  // (a tmpfs /tmp): the prompt comes at once either way.
  struct stat tmp_st {
  }, shm_st{};
  const bool have_shm = ::stat("/tmp", &tmp_st) == 0 && ::stat("/dev/shm", &shm_st) == 0 &&
                        shm_st.st_dev != tmp_st.st_dev;
  for (bool other_fs : {false, true}) {
    if (other_fs && !have_shm) {
      ADD_FAILURE() << "/dev/shm is missing or on the same file system as /tmp: case not run";
      continue;
    }
    for (bool approve : {false, true}) {
      const std::string label = std::string(other_fs ? "other file system" : "same file system") +
                                (approve ? ", approved" : ", cancelled");
      test::TempDir t;
      ::chmod(t.path().c_str(), 0755);
      const std::string apps = t / "apps";  // root's, 0755: nobody may not write
      const std::string bundle = apps + "/Vantorel.app";
      test::make_bundle(bundle, "old");
      ::chmod(apps.c_str(), 0755);
      std::string scratch = t / "scratch";
      std::filesystem::create_directories(scratch);
      if (other_fs) {
        scratch = "/dev/shm/vt-test-XXXXXX";
        ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
      }
      RemovedAtEnd remove_scratch{other_fs ? scratch : ""};
      ::chmod(scratch.c_str(), 0777);

      Outcome o = install_as_nobody(test::bundle_archive("Vantorel.app", "new"),
                                    bundle + "/Contents/MacOS/vantorel", scratch, approve,
                                    t / "user-stderr");
      if (o.exit_code == kCannotDropPrivileges)
        GTEST_SKIP() << "cannot become the user nobody here";
      ASSERT_FALSE(o.script.empty()) << label << ": the administrator path was not taken";
      EXPECT_NE(o.script.find("a='" + bundle + "'"), std::string::npos) << o.script;
      EXPECT_NE(o.script.find("n='" + scratch + "/bundle-unpack-"), std::string::npos) << o.script;
      EXPECT_EQ(o.exit_code, approve ? 0 : 1) << label;
      EXPECT_EQ(test::read_file(bundle + "/Contents/MacOS/vantorel"), approve ? "new" : "old")
          << label;
      // What root runs later belongs to root, not to the user who unpacked it.
      EXPECT_EQ(test::owners_below(bundle), (std::set<std::pair<uid_t, gid_t>>{{0, 0}})) << label;
      EXPECT_EQ(test::names_in(apps), std::set<std::string>{"Vantorel.app"}) << label;
      EXPECT_TRUE(test::names_in(scratch).empty()) << label;
      // No stray errors of the user's side after the administrator's work.
      EXPECT_EQ(o.user_stderr, "") << label;
    }
  }
}

}  // namespace
}  // namespace vt
