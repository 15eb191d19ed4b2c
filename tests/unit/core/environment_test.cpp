/*
 * Tests how child process environments are built: environment_with, current_environment and
 * environment_pointers. A base list of NAME=value strings is combined with overrides, and the
 * result is turned into the null-terminated pointer array that exec-style calls take.
 */
#include "core/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

namespace vt {
namespace {

// Only an exact name match is replaced: VT_HOMEX and XVT_APP survive. The remaining entries keep
// their order, and the overrides follow in the order given.
TEST(EnvironmentWith, OverridesReplaceOnlyTheirOwnName) {
  const Environment base{"VT_HOME=/old", "VT_HOMEX=kept", "XVT_APP=kept too", "PATH=/bin",
                         "EMPTY="};
  const auto env = environment_with(base, {{"VT_HOME", "/new"}, {"VT_APP", "1"}});
  EXPECT_EQ(env, (Environment{"VT_HOMEX=kept", "XVT_APP=kept too", "PATH=/bin",
                              "EMPTY=", "VT_HOME=/new", "VT_APP=1"}));
}

// The variable set in this process must not leak into a result built from an explicit base.
TEST(EnvironmentWith, NothingButTheBaseAndTheOverrides) {
  setenv("VT_TEST_ONLY_IN_THIS_PROCESS", "1", 1);
  const auto env = environment_with({"A=1"}, {{"B", "2"}});
  unsetenv("VT_TEST_ONLY_IN_THIS_PROCESS");
  EXPECT_EQ(env, (Environment{"A=1", "B=2"}));
}

// A value that contains '=' is kept whole, and each call takes a fresh snapshot.
TEST(CurrentEnvironment, HoldsWhatIsSetNow) {
  setenv("VT_TEST_CURRENT", "a=b", 1);
  const auto env = current_environment();
  unsetenv("VT_TEST_CURRENT");
  const auto later = current_environment();
  EXPECT_EQ(std::count(env.begin(), env.end(), "VT_TEST_CURRENT=a=b"), 1);
  EXPECT_EQ(std::count(later.begin(), later.end(), "VT_TEST_CURRENT=a=b"), 0);
}

TEST(EnvironmentPointers, EndWithNull) {
  Environment env{"A=1", "B=2"};
  const auto p = environment_pointers(env);
  // One pointer per entry plus a terminating nullptr.
  ASSERT_EQ(p.size(), 3u);
  EXPECT_STREQ(p[0], "A=1");
  EXPECT_STREQ(p[1], "B=2");
  EXPECT_EQ(p[2], nullptr);
}

}  // namespace
}  // namespace vt
