// An install killed with SIGKILL at any moment: the bundle at its place is
// always a whole bundle (the old one or the new one) whose program starts, and
// a later install still succeeds over whatever the killed one left behind.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "install/exchange.h"
#include "install/install_update.h"
#include "install_test_support.h"

namespace vt {
namespace {

const std::string kOldProgram = "#!/bin/sh\necho old\n";
const std::string kNewProgram = "#!/bin/sh\necho new\n";

/// Where the install kills itself: around the swap, or from outside after a delay.
enum class KillPoint { BeforeSwap, AfterSwap, Timed };

struct Bundle {
  test::TempDir t;
  std::string apps = t / "apps";
  std::string bundle = apps + "/Vantorel.app";
  std::string exe = bundle + "/Contents/MacOS/vantorel";
  std::string tmp = t / "tmp";

  Bundle() {
    test::make_bundle(bundle, kOldProgram);
    std::filesystem::create_directories(tmp);
    std::filesystem::create_directories(t / "home");
  }
  InstallOptions options() const {
    InstallOptions o;
    o.temp_dir = tmp;
    o.home_dir = t / "home";
    o.run_as_admin = [](const std::string&) -> Expected<std::monostate> {
      return Unexpected("not expected here");
    };
    return o;
  }
  /// What the program at the bundle's place prints when started.
  std::string run() const {
    std::unique_ptr<FILE, decltype(&::pclose)> p(::popen((exe + " 2>&1").c_str(), "r"), ::pclose);
    if (!p) return "<popen failed>";
    char buf[64] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p.get());
    return std::string(buf, n);
  }
};

/// A release bundle with enough files that unpacking takes a while.
std::vector<unsigned char> big_release() {
  std::vector<test::Entry> e = {test::dir("V.app/"), test::dir("V.app/Contents/"),
                                test::file("V.app/Contents/Info.plist", "<plist/>"),
                                test::dir("V.app/Contents/MacOS/"),
                                test::file("V.app/Contents/MacOS/vantorel", kNewProgram, 0755)};
  for (int i = 0; i < 3000; ++i)
    e.push_back(
        test::file("V.app/Contents/Resources/r" + std::to_string(i), std::string(512, 'r')));
  return test::make_archive(e);
}

/// Runs install_update in a child that is killed at `point` (or after `delay`);
/// true when the child died of SIGKILL rather than finishing.
bool install_and_kill(const Bundle& b, const std::vector<unsigned char>& archive, KillPoint point,
                      std::chrono::microseconds delay = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    InstallOptions o = b.options();
    o.ops.exchange = [point](const std::string& from, const std::string& to) {
      if (point == KillPoint::BeforeSwap) ::raise(SIGKILL);
      const int err = exchange_paths(from, to);
      if (point == KillPoint::AfterSwap) ::raise(SIGKILL);
      return err;
    };
    const auto r = install_update(archive, b.exe, o);
    ::_exit(r.ok() ? 0 : 1);
  }
  if (point == KillPoint::Timed) {
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(KilledInstall, AroundTheSwapTheBundleStillStarts) {
  const auto archive = test::bundle_archive("V.app", kNewProgram);
  struct Case {
    KillPoint point;
    const char* want;
  } cases[] = {{KillPoint::BeforeSwap, "old\n"}, {KillPoint::AfterSwap, "new\n"}};
  for (const auto& c : cases) {
    Bundle b;
    ASSERT_TRUE(install_and_kill(b, archive, c.point));
    EXPECT_EQ(b.run(), c.want);
    EXPECT_EQ(test::names_in(b.apps), std::set<std::string>{"Vantorel.app"});
    // What the killed install left behind does not stop the next one.
    const auto again =
        install_update(test::bundle_archive("V.app", kNewProgram), b.exe, b.options());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(b.run(), "new\n");
  }
}

TEST(KilledInstall, AtAnyMomentTheBundleStillStarts) {
  const auto archive = big_release();
  int killed = 0;
  for (int ms : {0, 1, 2, 5, 10, 20, 40, 80, 160, 320}) {
    Bundle b;
    killed += install_and_kill(b, archive, KillPoint::Timed, std::chrono::milliseconds(ms));
    const std::string out = b.run();
    EXPECT_TRUE(out == "old\n" || out == "new\n") << "killed after " << ms << " ms: " << out;
    EXPECT_TRUE(test::exists(b.bundle + "/Contents/Info.plist")) << ms;
    if (out == "new\n") {
      EXPECT_TRUE(test::exists(b.bundle + "/Contents/Resources/r2999")) << "half a bundle, " << ms;
    }
  }
  EXPECT_GT(killed, 0) << "no install was killed before it ended";
}

TEST(KilledInstall, TheNextInstallRemovesWhatItLeftAndNothingOfTheUsers) {
  // The user's own folders whose names merely look like an install's.
  const std::vector<std::string> users = {"bundle-backup-mine", "bundle-download-notes",
                                          "bundle-unpack-photos"};
  for (bool beside_the_bundle : {false, true}) {
    Bundle b;
    auto o = b.options();
    // A temporary folder never on the bundle's file system: the install works beside the bundle.
    if (beside_the_bundle) o.temp_dir = "/proc";
    const std::string place = beside_the_bundle ? b.apps : b.tmp;
    test::TempDir outside;
    test::write_file(outside / "keep.txt", "outside");
    for (const auto& name : users) {
      test::write_file(place + "/" + name + "/notes.txt", "mine");
      std::filesystem::create_directory_symlink(outside.path(), place + "/" + name + "/link");
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      o.ops.exchange = [](const std::string&, const std::string&) {
        ::raise(SIGKILL);
        return 0;
      };
      (void)install_update(test::bundle_archive("V.app", kNewProgram), b.exe, o);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the install was not killed";
    std::set<std::string> want(users.begin(), users.end());
    if (beside_the_bundle) want.insert("Vantorel.app");
    std::set<std::string> left;
    for (const auto& name : test::names_in(place))
      if (!want.contains(name)) left.insert(name);
    ASSERT_FALSE(left.empty()) << "the killed install left nothing behind";

    auto r = install_update(test::bundle_archive("V.app", kNewProgram), b.exe, o);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(b.run(), "new\n");
    EXPECT_EQ(test::names_in(place), want) << place;
    for (const auto& name : users) {
      EXPECT_EQ(test::read_file(place + "/" + name + "/notes.txt"), "mine") << name;
      EXPECT_TRUE(std::filesystem::is_symlink(place + "/" + name + "/link")) << name;
    }
    EXPECT_EQ(test::read_file(outside / "keep.txt"), "outside");
  }
}

}  // namespace
}  // namespace vt
