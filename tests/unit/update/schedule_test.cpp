/*
 * Tests update-check scheduling in four parts. First, the gate decides from an environment flag
 * and the plug-in settings whether checks are wanted. Second, the background start must run
 * nothing when the gate is shut. Third, the thread waits and then calls the check only when the
 * stamp says one is due. Fourth, the AppHandle overloads of the stamp functions are exercised.
 * TestApp supplies a fixed data folder, or a failure, so stamps live in a temporary folder.
 */
#include "update/schedule.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>
#include <memory>

#include "supervisor/server_state.h"
#include "unit/update/test_support.h"
#include "update/stamp.h"

namespace vt {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Test application handle: a given data folder, no resource folder, a default environment and its
// own server object.
class TestApp : public AppHandle {
 public:
  explicit TestApp(Expected<std::string> dir) : dir_(std::move(dir)) {}
  Expected<std::string> app_local_data_dir() const override { return dir_; }
  Expected<std::string> resource_dir() const override { return Unexpected("none"); }
  Server& server() const override { return server_; }
  const Environment& start_environment() const override { return environment_; }

 private:
  Environment environment_;
  Expected<std::string> dir_;
  // Mutable because server() is const yet returns a non-const reference.
  mutable Server server_;
};

// Builds plug-in settings with one endpoint and the given pubkey, which may be any JSON value so
// malformed keys can be tried.
json with_pubkey(json pubkey) {
  return {
      {"updater", {{"endpoints", {"https://example.invalid/latest.json"}}, {"pubkey", pubkey}}}};
}

// The environment flag wins even over a usable key. Beyond that, updater must be an object whose
// pubkey is a string that is not blank (Unicode white space included). It must also not start with
// REPLACE_AT_BUILD; that prefix test is exact and case-sensitive, so a leading blank, lower case
// or a shorter string counts as a key.
TEST(Schedule, GatesInOrder) {
  // Only has to pass the gate, not verify anything.
  const std::string real_key = "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk=";
  struct Case {
    const char* name;
    bool env_set;
    json plugins;
    bool want;
  } cases[] = {
      {"usable key", false, with_pubkey(real_key), true},
      {"switched off by the environment", true, with_pubkey(real_key), false},
      {"no updater entry", false, json::object(), false},
      {"plug-in map not an object", false, json::array(), false},
      {"updater is a string", false, {{"updater", real_key}}, false},
      {"updater is an array", false, {{"updater", json::array({real_key})}}, false},
      {"updater is null", false, {{"updater", nullptr}}, false},
      {"no pubkey", false, {{"updater", {{"endpoints", json::array()}}}}, false},
      {"pubkey a number", false, with_pubkey(42), false},
      {"pubkey null", false, with_pubkey(nullptr), false},
      {"pubkey empty", false, with_pubkey(""), false},
      {"pubkey white space", false, with_pubkey(" \t\r\n"), false},
      {"pubkey Unicode white space", false, with_pubkey("\u00a0\u2003\u3000\u2028"), false},
      {"placeholder", false, with_pubkey("REPLACE_AT_BUILD"), false},
      {"placeholder prefix", false, with_pubkey("REPLACE_AT_BUILD_minisign_public_key"), false},
      {"blank before placeholder", false, with_pubkey(" REPLACE_AT_BUILD"), true},
      {"placeholder in lower case", false, with_pubkey("replace_at_build"), true},
      {"shorter than the placeholder", false, with_pubkey("REPLACE_AT_BUIL"), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update_check_wanted(c.env_set, c.plugins), c.want) << c.name;
}

/// Runs schedule_update_check and reports whether the check ran within `wait`.
bool check_ran(const json& plugins, const Expected<std::string>& dir, Expected<bool>& started,
               std::chrono::milliseconds wait) {
  // The promise is shared with the callback so it stays alive if the check fires after this
  // function has returned.
  auto ran = std::make_shared<std::promise<void>>();
  auto fut = ran->get_future();
  // Zero delay so an allowed check runs at once; the returned value says whether a thread was
  // started.
  started = schedule_update_check(
      std::make_shared<TestApp>(dir), plugins, [ran] { ran->set_value(); }, 0ms);
  return fut.wait_for(wait) == std::future_status::ready;
}

TEST(Schedule, EnvironmentVariableOfAnyValueStopsTheThread) {
  test::TempDir dir;
  const json plugins = with_pubkey("a-real-looking-key");
  // Presence of the variable alone shuts the check off: an empty value and non-UTF-8 bytes count
  // too.
  for (const char* value : {"", "1", "\xff\xfe"}) {
    ASSERT_EQ(::setenv(kNoUpdateCheckEnv, value, 1), 0);
    // Reset on each pass so a false result comes from this call.
    Expected<bool> started = false;
    EXPECT_FALSE(check_ran(plugins, dir.path(), started, 300ms)) << "value \"" << value << "\"";
    ASSERT_TRUE(started.ok());
    EXPECT_FALSE(*started);
  }
  ::unsetenv(kNoUpdateCheckEnv);
  // With the variable gone and no stamp in the folder the check is due, and it must run; 10 s is a
  // generous limit.
  Expected<bool> started = false;
  EXPECT_TRUE(check_ran(plugins, dir.path(), started, 10s));
  ASSERT_TRUE(started.ok());
  EXPECT_TRUE(*started);
}

TEST(Schedule, PlaceholderKeyStartsNothing) {
  ::unsetenv(kNoUpdateCheckEnv);
  test::TempDir dir;
  // Starts as true so a false result proves the call wrote it.
  Expected<bool> started = true;
  EXPECT_FALSE(check_ran(with_pubkey("REPLACE_AT_BUILD"), dir.path(), started, 300ms));
  ASSERT_TRUE(started.ok());
  EXPECT_FALSE(*started);
}

// The table's offsets sit around the 72000 s interval: a stamp 60 s old is fresh, while one
// exactly 72000 s old is due again. An unresolvable folder never checks.
TEST(Schedule, ThreadWaitsThenChecksOnlyWhenDue) {
  const auto now = std::chrono::system_clock::now();
  const auto secs =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  struct Case {
    const char* name;
    std::optional<std::string> stamp;
    bool resolvable;
    bool want;
  } cases[] = {
      {"no stamp", std::nullopt, true, true},
      {"fresh stamp", std::to_string(secs - 60), true, false},
      {"old stamp", std::to_string(secs - 72'000), true, true},
      {"folder unknown", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    if (c.stamp) test::write_file(dir / "last-update-check", *c.stamp);
    Expected<std::string> data_dir =
        c.resolvable ? Expected<std::string>(dir.path()) : Expected<std::string>::failure("x");
    bool called = false;
    auto start = std::chrono::steady_clock::now();
    update_check_thread(
        std::make_shared<TestApp>(data_dir), [&] { called = true; }, 200ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms) << c.name;
    EXPECT_EQ(called, c.want) << c.name;
  }
}

// The handle overloads read and write last-update-check inside app_local_data_dir. With an
// unresolvable folder a check is never due and remember_check must simply return.
TEST(Schedule, HandleOverloadsUseTheApplicationDataFolder) {
  test::TempDir dir;
  TestApp app(dir.path());
  EXPECT_TRUE(check_is_due(app));
  remember_check(app);
  EXPECT_FALSE(check_is_due(app));
  EXPECT_FALSE(test::read_file(dir / "last-update-check").empty());
  TestApp unknown(Expected<std::string>::failure("unknown path"));
  EXPECT_FALSE(check_is_due(unknown));
  remember_check(unknown);
}

}  // namespace
}  // namespace vt
