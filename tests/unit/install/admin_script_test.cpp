// The privileged replacement script, run directly by sh (the tests run as root),
// through both answers of the exchange helper, and the helper itself.

#include "install/admin_script.h"

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

#include "install/spawn.h"
#include "install_test_support.h"

namespace vt {
namespace {

/// Folders laid out as the install leaves them before the privileged step; the
/// names carry quotes, spaces and sh specials to prove the quoting.
struct Layout {
  // t is declared first so it exists before root, which is built from it, because members are
  // initialised in declaration order.
  test::TempDir t;
  // The quote, space, $(...) and backticks would split words or run commands if the script used
  // any path unquoted.
  std::string root = t / "it's a $(dir) `x`";
  std::string bundle = root + "/apps/Vantorel.app";
  std::string extracted = root + "/tmp/bundle-unpack-abc123";
  std::string apps = root + "/apps";

  Layout() {
    // The program file holds "old" in the bundle and "new" in the unpacked copy, so program()
    // shows which one is in place.
    test::make_bundle(bundle, "old");
    test::make_bundle(extracted, "new");
  }
  std::string program() const { return test::read_file(bundle + "/Contents/MacOS/vantorel"); }
  /// Nothing but the bundle beside it: the script's own folder is gone.
  bool only_the_bundle() const {
    // Any stage folder or parked copy left beside the bundle makes this false.
    return test::names_in(apps) == std::set<std::string>{"Vantorel.app"};
  }
};

/// Gives everything below `path` to `uid`:`gid`, links themselves included.
void chown_tree(const std::string& path, uid_t uid, gid_t gid) {
  ::lchown(path.c_str(), uid, gid);
  // lchown changes links themselves rather than their targets; the iterator does not enter linked
  // folders by default.
  for (const auto& e : std::filesystem::recursive_directory_iterator(path))
    ::lchown(e.path().c_str(), uid, gid);
}

/// Runs the script with sh; its exit status.
int run_script(const std::string& script) {
  auto status = run_and_wait({"/bin/sh", "-c", script}, Streams::kInherited);
  // -1 stands for a launch failure or a death by signal.
  if (!status || !WIFEXITED(*status)) return -1;
  return WEXITSTATUS(*status);
}

int run_script(const AdminScript& script) { return run_script(script.text); }

/// A stand-in helper that prints `answer` and touches nothing.
std::string fake_helper(const test::TempDir& t, const std::string& answer) {
  std::string path = t / "helper";
  test::write_file(path, "#!/bin/sh\necho " + answer + "\n", 0755);
  return path;
}

TEST(AdminScript, SwappedByTheRealHelper) {
  Layout l;
  int code = run_script(build_admin_script(VT_EXCHANGE_HELPER, l.extracted, l.bundle));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(l.program(), "new");
  EXPECT_TRUE(l.only_the_bundle());
}

// For each owner, both the real swap and the fallback move must leave the new bundle owned by that
// owner throughout, with the setuid and setgid bits (06000) cleared.
TEST(AdminScript, NewBundleGetsTheOwnerOfTheOneItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand files to other owners";
  // The user's unpacked copy belongs to the user; the bundle to root, or to
  // whoever owned it before.
  constexpr uid_t kUser = 4242;
  constexpr gid_t kUserGroup = 4343;
  for (auto owner : {std::pair<uid_t, gid_t>{0, 0}, std::pair<uid_t, gid_t>{1234, 5678}}) {
    Layout l;
    std::filesystem::create_directory_symlink("MacOS", l.extracted + "/Contents/link");
    test::write_file(l.extracted + "/Contents/MacOS/setuid", "x", 04755);
    chown_tree(l.extracted, kUser, kUserGroup);
    ::chmod((l.extracted + "/Contents/MacOS/setuid").c_str(), 04755);
    chown_tree(l.bundle, owner.first, owner.second);
    for (const char* helper : {VT_EXCHANGE_HELPER, "failed"}) {
      const std::string h = std::string(helper) == "failed" ? fake_helper(l.t, "failed") : helper;
      EXPECT_EQ(run_script(build_admin_script(h, l.extracted, l.bundle)), 0) << helper;
      EXPECT_EQ(l.program(), "new") << helper;
      EXPECT_EQ(test::owners_below(l.bundle), (std::set<std::pair<uid_t, gid_t>>{owner}))
          << helper << " " << owner.first;
      EXPECT_EQ(test::mode_of(l.bundle + "/Contents/MacOS/setuid") & 06000, 0u) << helper;
      EXPECT_TRUE(l.only_the_bundle()) << helper;
    }
  }
}

// With the unpacked copy replaced by a link to another tree, the script must exit 1, keep the old
// program, and not leave a link in the bundle's place.
TEST(AdminScript, UnpackedBundleReplacedByALinkIsRefused) {
  Layout l;
  test::TempDir elsewhere;
  test::make_bundle(elsewhere / "V.app", "someone else's");
  std::filesystem::remove_all(l.extracted);
  std::filesystem::create_directory_symlink(elsewhere / "V.app", l.extracted);
  EXPECT_EQ(run_script(build_admin_script(VT_EXCHANGE_HELPER, l.extracted, l.bundle)), 1);
  EXPECT_EQ(l.program(), "old");
  EXPECT_FALSE(std::filesystem::is_symlink(l.bundle));
  EXPECT_TRUE(l.only_the_bundle());
}

// A helper answer of "failed" makes the script move the new bundle in instead; the result still
// counts as success.
TEST(AdminScript, FailedSwapMovesInstead) {
  Layout l;
  int code = run_script(build_admin_script(fake_helper(l.t, "failed"), l.extracted, l.bundle));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(l.program(), "new");
  EXPECT_TRUE(l.only_the_bundle());
}

TEST(AdminScript, FailedSwapAndFailedMovePutsTheBundleBack) {
  Layout l;
  // Without the new bundle the real helper answers "failed" and the move in fails.
  std::filesystem::remove_all(l.extracted);
  int code = run_script(build_admin_script(VT_EXCHANGE_HELPER, l.extracted, l.bundle));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(l.program(), "old");
  EXPECT_TRUE(l.only_the_bundle());
}

// With no bundle, both answers end in 1, nothing appears beside it, and the unpacked copy is left
// untouched.
TEST(AdminScript, MissingBundleIsAFailure) {
  Layout l;
  std::filesystem::remove_all(l.bundle);  // nothing to take the owner from, nothing to park
  for (const char* answer : {"swapped", "failed"}) {
    int code = run_script(build_admin_script(fake_helper(l.t, answer), l.extracted, l.bundle));
    EXPECT_EQ(code, 1) << answer;
    EXPECT_TRUE(test::names_in(l.apps).empty()) << answer;
    EXPECT_EQ(test::read_file(l.extracted + "/Contents/MacOS/vantorel"), "new") << answer;
  }
}

TEST(AdminScript, AnyOtherAnswerChangesNothing) {
  // Only the exact answers count: empty output and "swapped-not", which merely starts with
  // "swapped", both change nothing.
  for (const char* answer : {"", "maybe", "swapped-not"}) {
    Layout l;
    int code = run_script(build_admin_script(fake_helper(l.t, answer), l.extracted, l.bundle));
    EXPECT_EQ(code, 1) << answer;
    EXPECT_EQ(l.program(), "old") << answer;
    EXPECT_TRUE(l.only_the_bundle()) << answer;
    EXPECT_EQ(test::read_file(l.extracted + "/Contents/MacOS/vantorel"), "new") << answer;
  }
  Layout l;
  // A helper path that does not exist is also a failure with no change.
  EXPECT_EQ(run_script(build_admin_script(l.t / "no-helper", l.extracted, l.bundle)), 1);
  EXPECT_EQ(l.program(), "old");
  EXPECT_TRUE(l.only_the_bundle());
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

/// Another account (nobody, group nogroup) that keeps replacing the script's
/// stage beside the bundle with its own, whose helper would leave `pwned`.
class Swapper {
 public:
  // The parent returns at once; only the child, after dropping to nobody/nogroup, runs the loop.
  // It exits 1 if it cannot drop privileges or write its marker.
  Swapper(const std::string& folder, const std::string& pwned) {
    const std::string evil = "#!/bin/sh\necho pwned > " + sh_quote(pwned) + "\necho swapped\n";
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
      ::_exit(1);
    // Evidence that it may write beside the bundle, before it starts.
    if (::mkdir((folder + "/swapper-was-here").c_str(), 0755) != 0) ::_exit(1);
    // Runs until the destructor kills it. Each pass renames every entry that starts with
    // kStagePrefix away and puts its own stage with new and exchange in its place. Failed renames
    // are skipped.
    for (unsigned round = 0;; ++round) {
      std::error_code ec;
      for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename();
        if (name.rfind(kStagePrefix, 0) != 0) continue;
        const std::string away = folder + "/swapped-away-" + std::to_string(round);
        if (::rename(e.path().c_str(), away.c_str()) != 0) continue;
        ::mkdir(e.path().c_str(), 0777);
        ::mkdir((e.path().string() + "/new").c_str(), 0777);
        test::write_file(e.path().string() + "/exchange", evil, 0777);
      }
    }
  }
  ~Swapper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Swapper(const Swapper&) = delete;
  Swapper& operator=(const Swapper&) = delete;

 private:
  pid_t pid_ = -1;
};

// Refusal must come with kAdminFolderNotRootOnly when the bundle's folder is writable by another
// group, world-writable even with the sticky bit, or owned by another account. The folder above is
// refused if group-writable, but a sticky world-writable one is accepted.
TEST(AdminScript, RefusesWhenAnotherAccountMayChangeTheFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand folders to other accounts";
  struct Case {
    const char* name;
    bool in_parent;  // else in the folder above it
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool refused;
  } cases[] = {
      {"parent writable by another group", true, 0, kNogroup, 0775, true},
      {"parent writable by all, sticky", true, 0, 0, 01777, true},
      {"parent owned by another account", true, kNobody, kNogroup, 0755, true},
      {"folder above writable by another group", false, 0, kNogroup, 0775, true},
      {"folder above writable by all, sticky", false, 0, 0, 01777, false},
  };
  for (const auto& c : cases) {
    Layout l;
    ::chmod(l.t.path().c_str(), 0755);
    const std::string folder = c.in_parent ? l.apps : l.root;
    ASSERT_EQ(::chown(folder.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    const std::string pwned = l.t / "pwned";
    std::set<std::string> want = {"Vantorel.app"};
    std::optional<Swapper> swapper;
    // The swapper runs only where the group-writable parent really lets nobody write beside the
    // bundle.
    if (c.in_parent && c.group == kNogroup && c.owner == 0) {
      swapper.emplace(l.apps, pwned);
      const std::string here = l.apps + "/swapper-was-here";
      // Waits up to 50000 × 200 µs = 10 s for the marker.
      for (int i = 0; i < 50000 && !test::exists(here); ++i) ::usleep(200);
      ASSERT_TRUE(test::exists(here)) << "the other account never wrote beside the bundle";
      want.insert("swapper-was-here");
    }
    const int code = run_script(build_admin_script(VT_EXCHANGE_HELPER, l.extracted, l.bundle));
    // The swapper is stopped before the folder is listed, so its names stop changing.
    swapper.reset();
    EXPECT_EQ(code, c.refused ? kAdminFolderNotRootOnly : 0) << c.name;
    EXPECT_EQ(l.program(), c.refused ? "old" : "new") << c.name;
    // A missing pwned file shows that the stage's own helper was never run.
    EXPECT_FALSE(test::exists(pwned)) << c.name;
    EXPECT_EQ(test::names_in(l.apps), want) << c.name;
  }
}

/// A `mv` first on PATH that cannot move anything to `bundle`.
std::string mv_refusing(const test::TempDir& t, const std::string& bundle) {
  // The empty loop leaves the last argument in $last; only a move onto the bundle path fails, and
  // every other call goes to /bin/mv.
  test::write_file(t / "bin/mv",
                   "#!/bin/sh\nfor last; do :; done\n[ \"$last\" = " + sh_quote(bundle) +
                       " ] && exit 1\nexec /bin/mv \"$@\"\n",
                   0755);
  return t / "bin";
}

// The helper fails and moving the old bundle back is blocked. The old copy must stay at
// previous_place, or, if that name is taken, inside the stage as old with the stage kept.
TEST(AdminScript, PreviousBundleThatCannotGoBackIsKeptAndFound) {
  for (bool name_taken : {false, true}) {
    Layout l;
    const AdminScript script =
        build_admin_script(fake_helper(l.t, "failed"), l.extracted, l.bundle);
    if (name_taken) test::write_file(script.previous_place, "taken");
    const std::string path = mv_refusing(l.t, l.bundle);
    // The PATH line placed before the script makes its mv resolve to the refusing wrapper.
    EXPECT_EQ(run_script("PATH=" + sh_quote(path) + ":\"$PATH\"\n" + script.text), 1);
    EXPECT_FALSE(test::exists(l.bundle));
    const std::string kept = name_taken ? script.stage + "/old" : script.previous_place;
    EXPECT_EQ(test::read_file(kept + "/Contents/MacOS/vantorel"), "old") << kept;
    EXPECT_EQ(test::exists(script.stage), name_taken);
  }
}

/// The helper's answer on standard output and its exit status.
std::pair<std::string, int> run_helper(const std::vector<std::string>& args,
                                       const test::TempDir& t) {
  // The macro is a string literal, so the single quotes join with it at compile time.
  std::string cmd = "'" VT_EXCHANGE_HELPER "'";
  for (const auto& a : args) cmd += " " + sh_quote(a);
  const std::string out = t / "helper.out";
  auto status = run_and_wait({"/bin/sh", "-c", cmd + " > " + sh_quote(out)}, Streams::kInherited);
  return {test::read_file(out), status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1};
}

// Two existing paths are exchanged, with "swapped" and exit 0. A missing second path gives
// "failed" with 0, and a wrong argument count gives "failed" with 2.
TEST(ExchangeHelper, SwapsOrSaysFailed) {
  test::TempDir t;
  test::write_file(t / "a", "A");
  std::filesystem::create_directories(t / "b");
  EXPECT_EQ(run_helper({t / "a", t / "b"}, t), (std::pair<std::string, int>{"swapped\n", 0}));
  EXPECT_TRUE(std::filesystem::is_directory(t / "a"));
  EXPECT_EQ(test::read_file(t / "b"), "A");
  EXPECT_EQ(run_helper({t / "a", t / "missing"}, t), (std::pair<std::string, int>{"failed\n", 0}));
  EXPECT_EQ(run_helper({t / "a"}, t), (std::pair<std::string, int>{"failed\n", 2}));
}

}  // namespace
}  // namespace vt
