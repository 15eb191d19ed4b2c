// install_update against real bundles in temporary folders, with real archives.
// Rename failures that a test cannot provoke on demand are injected around the
// real system calls.

#include "install/install_update.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include "core/unique_fd.h"
#include "install/admin_script.h"
#include "install/bundle_path.h"
#include "install/exchange.h"
#include "install/spawn.h"
#include "install/temp_folders.h"
#include "install_test_support.h"

namespace vt {
namespace {

using test::Entry;
using test::file;
using test::make_archive;

/// A running bundle at <t>/apps/Vantorel.app, its own temporary and home folders.
struct Installed {
  // Every other member is derived from t and from each other, so they rely on members initializing
  // in declaration order. t must stay first and each path must stay after the ones it uses.
  test::TempDir t;
  std::string apps = t / "apps";
  std::string bundle = apps + "/Vantorel.app";
  std::string exe = bundle + "/Contents/MacOS/vantorel";
  std::string tmp = t / "tmp";
  std::string home = t / "home";

  // The bundle holds the marker "old", which tests compare with program() to tell the previous
  // install from the new one.
  Installed() {
    test::make_bundle(bundle, "old");
    std::filesystem::create_directories(tmp);
    std::filesystem::create_directories(home);
  }
  // run_as_admin fails the test if it is ever called, so a test that does not replace it also
  // asserts that the administrator path is never taken.
  InstallOptions options() const {
    InstallOptions o;
    o.temp_dir = tmp;
    o.home_dir = home;
    o.run_as_admin = [](const std::string&) -> Expected<std::monostate> {
      ADD_FAILURE() << "the administrator path was not expected";
      return Unexpected("unexpected");
    };
    return o;
  }
  std::string program() const { return test::read_file(exe); }
};

/// Fails the n-th rename (counted from 1) with the given errno; others are real.
RenameOps failing_renames(int exchange_err, std::vector<std::pair<int, int>> failures) {
  // The counter sits behind a shared_ptr so that copies of the rename function share one count.
  // With {{2, EIO}}, the first rename is real and the second returns EIO without moving anything.
  auto count = std::make_shared<int>(0);
  RenameOps ops;
  // A nonzero exchange_err is returned without touching either path, which forces the code onto
  // its fallback. Zero uses the real exchange.
  ops.exchange = [exchange_err](const std::string& a, const std::string& b) {
    return exchange_err != 0 ? exchange_err : exchange_paths(a, b);
  };
  ops.rename = [count, failures](const std::string& from, const std::string& to) {
    ++*count;
    for (auto [n, err] : failures)
      if (n == *count) return err;
    return rename_path(from, to);
  };
  return ops;
}

// This runs once with an archive whose top folder matches the installed name and once with one
// that does not. Either way, apps must end with just Vantorel.app holding the new program.
TEST(InstallUpdate, ReplacesTheBundleAndCleansUp) {
  for (const char* top : {"Vantorel.app", "Renamed.app"}) {
    Installed s;
    auto o = s.options();
    // Give the swapped-in bundle an old time, as unpacked times may be; the
    // install must still leave the bundle marked with the install time.
    o.ops.exchange = [](const std::string& a, const std::string& b) {
      // After the real exchange, b (the bundle's place, now holding the new contents) gets a fixed
      // old access and modification time, without following links. The st_mtime check below then
      // passes only if the install marks the bundle again after the swap.
      int err = exchange_paths(a, b);
      struct timespec old[2] = {{946684800, 0}, {946684800, 0}};
      ::utimensat(AT_FDCWD, b.c_str(), old, AT_SYMLINK_NOFOLLOW);
      return err;
    };
    // Taken before the install and compared with >=, so a mark made later in the same second still
    // passes.
    const std::time_t before = std::time(nullptr);
    auto r = install_update(test::bundle_archive(top, "new"), s.exe, o);
    ASSERT_TRUE(r.ok()) << top << ": " << r.error();
    EXPECT_EQ(s.program(), "new") << top;
    EXPECT_EQ(test::names_in(s.apps), std::set<std::string>{"Vantorel.app"}) << top;
    EXPECT_TRUE(test::names_in(s.tmp).empty()) << top;
    EXPECT_EQ(test::mode_of(s.bundle), 0755u) << top;
    struct stat st {};
    ASSERT_EQ(::stat(s.bundle.c_str(), &st), 0);
    EXPECT_GE(st.st_mtime, before) << top;
  }
}

// The checks that follow require the unpack folder to be made beside the bundle in apps instead.
TEST(InstallUpdate, UsesTheBundleParentWhenTheTemporaryFolderIsElsewhere) {
  Installed s;
  auto o = s.options();
  o.temp_dir = "/proc";  // never on the bundle's file system
  std::string unpacked_at;
  // a is the unpacked folder's path, recorded so its place and shape can be checked.
  o.ops.exchange = [&unpacked_at](const std::string& a, const std::string& b) {
    unpacked_at = a;
    return exchange_paths(a, b);
  };
  auto r = install_update(test::bundle_archive("Vantorel.app", "new"), s.exe, o);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(unpacked_at.rfind(s.apps + "/bundle-unpack-", 0), 0u) << unpacked_at;
  // The expected length is the prefix, then exactly 6 more characters, then "/bundle". sizeof
  // counts the terminating NUL, hence the - 1 that leaves 7 for "/bundle".
  EXPECT_EQ(unpacked_at.size(), (s.apps + "/bundle-unpack-").size() + 6 + (sizeof "/bundle" - 1));
  EXPECT_EQ(s.program(), "new");
  EXPECT_EQ(test::names_in(s.apps), std::set<std::string>{"Vantorel.app"});
}

// For every bad archive the install must fail, the old program must stay, tmp must be emptied and
// apps must hold only the bundle.
TEST(InstallUpdate, BadArchivesLeaveTheBundleAlone) {
  test::TempDir outside;
  // hard names the earlier Info.plist entry of the same archive. make_archive gives the character
  // device dev a device number.
  Entry hard{"V.app/Contents/h", AE_IFREG, 0644, {}, {}, "V.app/Contents/Info.plist"};
  Entry dev{"V.app/Contents/d", AE_IFCHR, 0644, {}, {}, {}};
  // Also sliced to its first half for the truncated case, so the compressed stream ends partway
  // through.
  auto good = test::bundle_archive("V.app", "new");
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"parent component", make_archive({file("V.app/Contents/MacOS/vantorel", "new"),
                                         file("V.app/Contents/../../x", "x")})},
      {"escaping link, then a file through it",
       make_archive({test::symlink("V.app/Contents/MacOS", outside.path()),
                     file("V.app/Contents/MacOS/vantorel", "new")})},
      {"hard link", make_archive({file("V.app/Contents/Info.plist", "p"), hard})},
      {"device", make_archive({dev})},
      {"truncated", {good.begin(), good.begin() + good.size() / 2}},
  };
  for (const auto& c : cases) {
    Installed s;
    auto r = install_update(c.bytes, s.exe, s.options());
    EXPECT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(s.program(), "old") << c.name;
    EXPECT_TRUE(test::names_in(s.tmp).empty()) << c.name;
    EXPECT_EQ(test::names_in(s.apps), std::set<std::string>{"Vantorel.app"}) << c.name;
  }
  // outside is shared by all cases, so it is checked once after the loop.
  EXPECT_TRUE(test::names_in(outside.path()).empty());
}

// With the bundle removed, the error must carry the system text and errno. tmp must still be left
// empty.
TEST(InstallUpdate, MissingBundleIsAnError) {
  Installed s;
  std::filesystem::remove_all(s.bundle);
  auto r = install_update(test::bundle_archive("V.app", "new"), s.exe, s.options());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("No such file or directory (os error 2)"), std::string::npos)
      << r.error();
  EXPECT_TRUE(test::names_in(s.tmp).empty());
}

// In each case the executable's folder is not a bundle, so the install must refuse with "nothing
// was replaced" and change nothing in the folder or beside it.
TEST(InstallUpdate, ReplacesNothingButARealBundle) {
  // The executable's folder holds things that are not the program's own.
  struct Case {
    const char* name;
    std::string exe_below;  // the executable, relative to the folder
    bool info_plist;
  } cases[] = {
      {"flat folder", "vantorel", false},
      {"flat folder holding a Contents folder", "vantorel", true},
      {"Contents/MacOS without Info.plist", "Contents/MacOS/vantorel", false},
  };
  for (const auto& c : cases) {
    test::TempDir t;
    const std::string folder = t / "tools";
    const std::string tmp = t / "tmp";
    std::filesystem::create_directories(tmp);
    test::write_file(folder + "/" + c.exe_below, "old", 0755);
    test::write_file(folder + "/notes.txt", "sentinel");
    // This sibling has a bundle-like layout but is not the executable's, so it must be left
    // untouched.
    test::write_file(folder + "/other/Contents/MacOS/other", "other program", 0755);
    // One case has a Contents/Info.plist beside a flat executable and another has Contents/MacOS
    // without Info.plist. Neither layout alone may count as a bundle.
    if (c.info_plist) test::write_file(folder + "/Contents/Info.plist", "<plist/>");
    const auto before = test::names_in(folder);
    InstallOptions o;
    o.temp_dir = tmp;
    // Using tmp as the home folder too means the check that tmp is empty also covers anything put
    // in home.
    o.home_dir = tmp;
    o.run_as_admin = [](const std::string&) -> Expected<std::monostate> {
      ADD_FAILURE() << "the administrator path was not expected";
      return Unexpected("unexpected");
    };
    auto r =
        install_update(test::bundle_archive("Vantorel.app", "new"), folder + "/" + c.exe_below, o);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find("nothing was replaced"), std::string::npos) << r.error();
    EXPECT_EQ(test::read_file(folder + "/notes.txt"), "sentinel") << c.name;
    EXPECT_EQ(test::read_file(folder + "/other/Contents/MacOS/other"), "other program") << c.name;
    EXPECT_EQ(test::read_file(folder + "/" + c.exe_below), "old") << c.name;
    EXPECT_EQ(test::names_in(folder), before) << c.name;
    // Only tmp and tools may exist, so no backup or unpack folder may be left beside tools.
    EXPECT_EQ(test::names_in(t.path()), (std::set<std::string>{"tmp", "tools"})) << c.name;
    EXPECT_TRUE(test::names_in(tmp).empty()) << c.name;
  }
}

/// Runs `job` in a child that is killed at its end, as a run killed at that point.
void killed_run(const std::function<void()>& job) {
  // The child dies by SIGKILL, so no destructor, cleanup or exit handler runs, and the disk keeps
  // whatever the job left. A job may also kill itself earlier.
  const pid_t pid = ::fork();
  if (pid == 0) {
    job();
    ::raise(SIGKILL);
  }
  // The parent waits so that the child's leftovers exist before the next step. The status is not
  // examined.
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// Killed runs leave folders behind and the test adds things that must survive. One later install
// must remove exactly the leftovers and keep the rest.
TEST(InstallUpdate, ClearsWhatKilledRunsLeftBehind) {
  Installed s;
  // Left by runs killed before their end, in both places an install uses: an
  // install's two folders, and a download's.
  for (const std::string& temp : {s.tmp, std::string("/proc")}) {
    auto o = s.options();
    o.temp_dir = temp;
    // The process dies inside the swap, after the install's folders exist, so the return value is
    // never reached.
    o.ops.exchange = [](const std::string&, const std::string&) -> int {
      ::raise(SIGKILL);
      return EIO;
    };
    killed_run([&] { (void)install_update(test::bundle_archive("V.app", "new"), s.exe, o); });
  }
  killed_run([&] {
    auto made = make_marked_folder(s.tmp, kDownloadFolderPrefix);
    if (made) test::write_file(made->path() + "/update.tar.gz", "archive");
    ::raise(SIGKILL);
  });
  const auto killed_left = test::names_in(s.tmp);
  // tmp holds 3 names: the two folders of the run that used s.tmp plus the download folder. apps
  // also holds 3: the bundle plus the two folders of the /proc run.
  ASSERT_EQ(killed_left.size(), 3u) << ::testing::PrintToString(killed_left);
  ASSERT_EQ(test::names_in(s.apps).size(), 3u) << ::testing::PrintToString(test::names_in(s.apps));

  // Kept: the only copy of a previous version, left by a run killed after it
  // parked the bundle; a folder in use; folders that only bear such a name.
  {
    auto o = s.options();
    o.ops = failing_renames(EINVAL, {});
    // The swap fails with EINVAL, so renames take over. The first rename that succeeds kills the
    // run, leaving the bundle moved away into tmp.
    o.ops.rename = [](const std::string& from, const std::string& to) -> int {
      if (rename_path(from, to) == 0) ::raise(SIGKILL);
      return EIO;
    };
    killed_run([&] { (void)install_update(test::bundle_archive("V.app", "new"), s.exe, o); });
  }
  std::string kept_previous;
  // The parked run's folder is the one holding current_app.
  for (const auto& name : test::names_in(s.tmp))
    if (test::exists(s.tmp + "/" + name + "/current_app")) kept_previous = name;
  ASSERT_FALSE(kept_previous.empty()) << "no run was killed with the bundle parked";
  // The parked run took the bundle away, so a new one is made for the final install to replace.
  test::make_bundle(s.bundle, "old");  // a bundle in place again; the parked one stays
  auto in_use = make_marked_folder(s.tmp, "bundle-unpack-");
  ASSERT_TRUE(in_use.ok()) << in_use.error();
  // These carry the prefixes but are a plain file, an unmarked folder, and a folder whose marker
  // is a symbolic link. All three must be kept.
  test::write_file(s.tmp + "/bundle-unpack-file00", "not a folder");
  std::filesystem::create_directories(s.tmp + "/bundle-other");
  // A marker that is a link is no marker.
  test::write_file(s.tmp + "/marker-target", "x");
  std::filesystem::create_directories(s.tmp + "/bundle-backup-linked");
  std::filesystem::create_symlink(s.tmp + "/marker-target",
                                  s.tmp + "/bundle-backup-linked/" + kMadeByUpdateMarker);
  std::set<std::string> kept = {kept_previous,          file_name_of(in_use->path()),
                                "bundle-unpack-file00", "bundle-other",
                                "marker-target",        "bundle-backup-linked"};
  // As root, a killed child's marked folder and its marker are given to uid and gid 4242, and the
  // install must then leave that folder alone.
  if (::geteuid() == 0) {
    // Another user's folder, marker and all, is not ours to remove.
    killed_run([&] {
      auto made = make_marked_folder(s.tmp, "bundle-unpack-");
      ::raise(SIGKILL);
    });
    for (const auto& name : test::names_in(s.tmp)) {
      // Only the folder the child just made is neither kept nor a known leftover.
      if (kept.contains(name) || killed_left.contains(name)) continue;
      ASSERT_EQ(::chown((s.tmp + "/" + name).c_str(), 4242, 4242), 0);
      ASSERT_EQ(::chown((s.tmp + "/" + name + "/" + kMadeByUpdateMarker).c_str(), 4242, 4242), 0);
      kept.insert(name);
    }
  }

  auto r = install_update(test::bundle_archive("V.app", "new"), s.exe, s.options());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(s.program(), "new");
  // Equality proves that every killed_left name was removed and that every kept name survived.
  EXPECT_EQ(test::names_in(s.tmp), kept);
  EXPECT_EQ(test::names_in(s.apps), std::set<std::string>{"Vantorel.app"});
  // The parked copy still holds the previous program, so keeping it kept that version.
  EXPECT_EQ(test::read_file(s.tmp + "/" + kept_previous + "/current_app/Contents/MacOS/vantorel"),
            "old");
}

// With only the swap failing, the rename fallback alone must complete the install and clear tmp.
TEST(InstallUpdate, FallsBackToRenamesWhenTheSwapFails) {
  Installed s;
  auto o = s.options();
  o.ops = failing_renames(EINVAL, {});
  auto r = install_update(test::bundle_archive("V.app", "new"), s.exe, o);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(s.program(), "new");
  EXPECT_TRUE(test::names_in(s.tmp).empty());
}

TEST(InstallUpdate, PutsThePreviousBundleBackWhenTheNewOneCannotMoveIn) {
  Installed s;
  auto o = s.options();
  // Rename 1 parks the bundle and is real. Rename 2, moving the new one in, fails with EIO. Moving
  // the previous one back then succeeds, so previous_left_at stays empty.
  o.ops = failing_renames(EINVAL, {{2, EIO}});
  auto r = install_update(test::bundle_archive("V.app", "new"), s.exe, o);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("Input/output error (os error 5)"), std::string::npos) << r.error();
  EXPECT_EQ(s.program(), "old");
  EXPECT_EQ(r.previous_left_at(), std::nullopt);
  EXPECT_TRUE(test::names_in(s.tmp).empty());
}

// The kept copy goes to kept_name in apps if that is free, otherwise in home. If both are taken,
// it stays as current_app inside tmp's bundle-backup- folder.
TEST(InstallUpdate, KeepsThePreviousBundleUnderAVisibleName) {
  const std::string kept_name = "Vantorel (previous version).app";
  enum class Occupied { kNone, kParent, kParentAndHome };
  for (Occupied occupied : {Occupied::kNone, Occupied::kParent, Occupied::kParentAndHome}) {
    Installed s;
    // A plain file under that name is enough to occupy it.
    if (occupied != Occupied::kNone) test::write_file(s.apps + "/" + kept_name, "taken");
    if (occupied == Occupied::kParentAndHome) test::write_file(s.home + "/" + kept_name, "taken");
    auto o = s.options();
    // The new bundle cannot move in and the previous one cannot move back.
    o.ops = failing_renames(EINVAL, {{2, EIO}, {3, EIO}});
    auto r = install_update(test::bundle_archive("V.app", "new"), s.exe, o);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(test::exists(s.bundle));

    std::string expected;
    if (occupied == Occupied::kNone) expected = s.apps + "/" + kept_name;
    if (occupied == Occupied::kParent) expected = s.home + "/" + kept_name;
    if (occupied == Occupied::kParentAndHome) {
      // With both names taken, tmp must keep exactly one folder, and it must carry the backup
      // prefix.
      auto left = test::names_in(s.tmp);
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left.begin()->rfind("bundle-backup-", 0), 0u);
      expected = s.tmp + "/" + *left.begin() + "/current_app";
    } else {
      EXPECT_TRUE(test::names_in(s.tmp).empty());
    }
    EXPECT_EQ(test::read_file(expected + "/Contents/MacOS/vantorel"), "old") << expected;
    // The error text and previous_left_at must name the same path.
    EXPECT_NE(r.error().find("left at " + expected), std::string::npos) << r.error();
    EXPECT_EQ(r.previous_left_at(), std::optional<std::string>(expected));
  }
}

TEST(InstallUpdate, AccessDeniedTakesTheAdministratorPath) {
  for (int err : {EACCES, EPERM}) {
    Installed s;
    auto o = s.options();
    o.ops = failing_renames(err, {});
    // The space and single quote test the script's quoting. A quote becomes '\'' inside single
    // quotes, as the expected text below shows.
    o.exchange_helper = "/opt/it's here/vantorel-exchange";
    std::vector<std::string> scripts;
    o.run_as_admin = [&scripts](const std::string& script) -> Expected<std::monostate> {
      scripts.push_back(script);
      // The refusal's text must reach the error, the old program must stay and the unpack folder
      // must be cleared.
      return Unexpected("authentication cancelled");
    };
    auto r = install_update(test::bundle_archive("V.app", "new"), s.exe, o);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("authentication cancelled"), std::string::npos) << r.error();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find("h='/opt/it'\\''s here/vantorel-exchange'\n"), std::string::npos)
        << scripts[0];
    EXPECT_NE(scripts[0].find("n='" + s.tmp + "/bundle-unpack-"), std::string::npos) << scripts[0];
    EXPECT_NE(scripts[0].find("'" + s.bundle + "'"), std::string::npos);
    EXPECT_EQ(s.program(), "old");
    EXPECT_TRUE(test::names_in(s.tmp).empty());
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// Needs root. apps is owned by root with group kNogroup and mode 0775 (group-writable) or 01777
// (world-writable with the sticky bit). In both cases the install must refuse without asking for
// the administrator.
TEST(InstallUpdate, NoAdministratorStepWhereAnotherAccountMayChangeTheFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand folders to other accounts";
  constexpr gid_t kNogroup = 65534;
  // The explicit mode_t{} keeps the list's element type mode_t.
  for (mode_t mode : {mode_t{0775}, mode_t{01777}}) {
    Installed s;
    ASSERT_EQ(::chown(s.apps.c_str(), 0, kNogroup), 0);
    ASSERT_EQ(::chmod(s.apps.c_str(), mode), 0);
    auto o = s.options();
    o.ops = failing_renames(EACCES, {});
    int asked = 0;
    o.run_as_admin = [&asked](const std::string&) -> Expected<std::monostate> {
      ++asked;
      return Unexpected("the administrator was asked");
    };
    auto r = install_update(test::bundle_archive("V.app", "new"), s.exe, o);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(asked, 0) << mode;
    EXPECT_NE(r.error().find(s.apps + " may be written by accounts other than root"),
              std::string::npos)
        << r.error();
    EXPECT_EQ(r.previous_left_at(), std::nullopt);
    EXPECT_EQ(s.program(), "old");
    EXPECT_EQ(test::names_in(s.apps), std::set<std::string>{"Vantorel.app"});
    EXPECT_TRUE(test::names_in(s.tmp).empty());
  }
}

TEST(InstallUpdate, PrivilegedPathTellsWhereThePreviousVersionIs) {
  // The privileged script runs as root (these tests do) with a mv that can move
  // nothing to the bundle's place and an exchange helper that fails.
  const std::string kept_name = "Vantorel (previous version).app";
  for (bool name_taken : {false, true}) {
    Installed s;
    if (name_taken) test::write_file(s.apps + "/" + kept_name, "taken");
    // The fake mv finds its last argument with the loop. It exits 1 when that argument is the
    // bundle's path, quoted with sh_quote so the comparison matches exactly, and otherwise runs
    // /bin/mv.
    test::write_file(s.t / "bin/mv",
                     "#!/bin/sh\nfor last; do :; done\n[ \"$last\" = " + sh_quote(s.bundle) +
                         " ] && exit 1\nexec /bin/mv \"$@\"\n",
                     0755);
    test::write_file(s.t / "helper", "#!/bin/sh\necho failed\n", 0755);
    auto o = s.options();
    o.ops = failing_renames(EPERM, {});
    o.exchange_helper = s.t / "helper";
    const std::string path = s.t / "bin";
    // The script runs under /bin/sh with s.t/bin first on PATH, so its mv resolves to the fake
    // one.
    o.run_as_admin = [&path](const std::string& script) -> Expected<std::monostate> {
      auto status =
          run_and_wait({"/bin/sh", "-c", "PATH=" + sh_quote(path) + ":\"$PATH\"\n" + script},
                       Streams::kInherited);
      // Success only when the shell exits normally with status 0.
      if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return std::monostate{};
      return Unexpected("the privileged replacement failed");
    };
    auto r = install_update(test::bundle_archive("V.app", "new"), s.exe, o);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(test::exists(s.bundle));
    ASSERT_TRUE(r.previous_left_at().has_value()) << r.error();
    const std::string& at = *r.previous_left_at();
    // When kept_name is taken, the previous version stays in a .bundle-stage- folder in apps.
    if (name_taken) {
      EXPECT_EQ(at.rfind(s.apps + "/.bundle-stage-", 0), 0u) << at;
    } else {
      EXPECT_EQ(at, s.apps + "/" + kept_name);
    }
    EXPECT_EQ(test::read_file(at + "/Contents/MacOS/vantorel"), "old") << at;
    EXPECT_NE(r.error().find("left at " + at), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace vt
