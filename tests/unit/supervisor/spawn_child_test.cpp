#include "supervisor/spawn_child.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

namespace vt {
namespace {

TEST(ChildEnvironment, OverridesReplaceOnlyTheirOwnName) {
  setenv("VT_HOME", "/old", 1);
  setenv("VT_HOMEX", "kept", 1);
  setenv("XVT_APP", "kept too", 1);
  unsetenv("VT_APP");
  const auto env = child_environment({{"VT_HOME", "/new"}, {"VT_APP", "1"}});
  const auto count = [&](const std::string& entry) {
    return std::count(env.begin(), env.end(), entry);
  };
  EXPECT_EQ(count("VT_HOME=/new"), 1);
  EXPECT_EQ(count("VT_HOME=/old"), 0);
  EXPECT_EQ(count("VT_APP=1"), 1);
  EXPECT_EQ(count("VT_HOMEX=kept"), 1);
  EXPECT_EQ(count("XVT_APP=kept too"), 1);
  EXPECT_EQ(count(std::string("PATH=") + std::getenv("PATH")), 1);
}

TEST(SpawnChild, MissingProgramIsReportedByTheSpawn) {
  ChildCommand cmd;
  cmd.program = "/nonexistent/node";
  cmd.stdout_fd = 1;
  cmd.stderr_fd = 2;
  const auto r = spawn_child(cmd);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST(SpawnChild, MissingWorkingDirectoryIsReportedByTheSpawn) {
  ChildCommand cmd;
  cmd.program = "/bin/true";
  cmd.working_dir = "/nonexistent/folder";
  cmd.stdout_fd = 1;
  cmd.stderr_fd = 2;
  const auto r = spawn_child(cmd);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vt
