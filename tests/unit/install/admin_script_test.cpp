// The privileged replacement script, run directly by sh (the tests run as root),
// through both answers of the exchange helper, and the helper itself.

#include "install/admin_script.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "install/spawn.h"
#include "install_test_support.h"

namespace vt {
namespace {

/// Folders laid out as the install leaves them before the privileged step; the
/// names carry quotes, spaces and sh specials to prove the quoting.
struct Layout {
  test::TempDir t;
  std::string root = t / "it's a $(dir) `x`";
  std::string bundle = root + "/apps/Vantorel.app";
  std::string extracted = root + "/tmp/bundle-unpack-abc123";
  std::string backup = root + "/tmp/bundle-backup-def456";
  std::string parked = backup + "/current_app";

  Layout() {
    test::make_bundle(bundle, "old");
    test::make_bundle(extracted, "new");
    std::filesystem::create_directories(backup);
  }
  std::string program() const { return test::read_file(bundle + "/Contents/MacOS/vantorel"); }
};

/// Runs the script with sh; its exit status.
int run_script(const std::string& script) {
  auto status = run_and_wait({"/bin/sh", "-c", script}, Streams::kInherited);
  if (!status || !WIFEXITED(*status)) return -1;
  return WEXITSTATUS(*status);
}

/// A stand-in helper that prints `answer` and touches nothing.
std::string fake_helper(const test::TempDir& t, const std::string& answer) {
  std::string path = t / "helper";
  test::write_file(path, "#!/bin/sh\necho " + answer + "\n", 0755);
  return path;
}

TEST(AdminScript, SwappedByTheRealHelper) {
  Layout l;
  int code = run_script(build_admin_script(VT_EXCHANGE_HELPER, l.extracted, l.bundle, l.parked));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(l.program(), "new");
  EXPECT_FALSE(test::exists(l.extracted));  // it held the previous bundle
  EXPECT_TRUE(test::names_in(l.backup).empty());
}

TEST(AdminScript, FailedSwapMovesInstead) {
  Layout l;
  int code =
      run_script(build_admin_script(fake_helper(l.t, "failed"), l.extracted, l.bundle, l.parked));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(l.program(), "new");
  EXPECT_FALSE(test::exists(l.extracted));
  EXPECT_FALSE(test::exists(l.parked));
}

TEST(AdminScript, FailedSwapAndFailedMovePutsTheBundleBack) {
  Layout l;
  // Without the new bundle the real helper answers "failed" and the move in fails.
  std::filesystem::remove_all(l.extracted);
  int code = run_script(build_admin_script(VT_EXCHANGE_HELPER, l.extracted, l.bundle, l.parked));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(l.program(), "old");
  EXPECT_FALSE(test::exists(l.parked));
}

TEST(AdminScript, FailedFirstMoveIsAFailure) {
  Layout l;
  std::filesystem::remove_all(l.backup);  // nowhere to park the bundle
  int code =
      run_script(build_admin_script(fake_helper(l.t, "failed"), l.extracted, l.bundle, l.parked));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(l.program(), "old");
  EXPECT_EQ(test::read_file(l.extracted + "/Contents/MacOS/vantorel"), "new");
}

TEST(AdminScript, ParkingPlaceTakenByALinkMovesNothingIntoIt) {
  Layout l;
  test::TempDir elsewhere;
  std::filesystem::create_directory_symlink(elsewhere.path(), l.parked);
  int code =
      run_script(build_admin_script(fake_helper(l.t, "failed"), l.extracted, l.bundle, l.parked));
  EXPECT_EQ(code, 1);
  EXPECT_EQ(l.program(), "old");
  EXPECT_TRUE(test::names_in(elsewhere.path()).empty());
}

TEST(AdminScript, AnyOtherAnswerChangesNothing) {
  for (const char* answer : {"", "maybe", "swapped-not"}) {
    Layout l;
    int code =
        run_script(build_admin_script(fake_helper(l.t, answer), l.extracted, l.bundle, l.parked));
    EXPECT_EQ(code, 1) << answer;
    EXPECT_EQ(l.program(), "old") << answer;
    EXPECT_EQ(test::read_file(l.extracted + "/Contents/MacOS/vantorel"), "new") << answer;
  }
  Layout l;
  EXPECT_EQ(run_script(build_admin_script(l.t / "no-helper", l.extracted, l.bundle, l.parked)), 1);
  EXPECT_EQ(l.program(), "old");
}

/// The helper's answer on standard output and its exit status.
std::pair<std::string, int> run_helper(const std::vector<std::string>& args,
                                       const test::TempDir& t) {
  std::string cmd = "'" VT_EXCHANGE_HELPER "'";
  for (const auto& a : args) cmd += " " + sh_quote(a);
  const std::string out = t / "helper.out";
  auto status = run_and_wait({"/bin/sh", "-c", cmd + " > " + sh_quote(out)}, Streams::kInherited);
  return {test::read_file(out), status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1};
}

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
