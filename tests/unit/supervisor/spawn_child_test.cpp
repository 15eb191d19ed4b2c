/*
 * Tests spawn_child, which starts a program from a ChildCommand and returns either the pid or an
 * error text: the system message with its os error number. A missing program or working folder is
 * reported as an error of the spawn call itself, not as the exit of a child. The last test checks
 * which descriptors the started program actually holds.
 */
#include "supervisor/spawn_child.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "core/unique_fd.h"
#include "support/files.h"

namespace vt {
namespace {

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

TEST(SpawnChild, ServerGetsItsStreamsAndNoOtherDescriptor) {
  test::TempDir t;
  test::write_file(t / "held-open-by-the-shell", "");
  // Without close-on-exec, as a library may hold it.
  UniqueFd held(::open((t / "held-open-by-the-shell").c_str(), O_RDONLY));
  ASSERT_TRUE(held.valid());
  UniqueFd log(::open((t / "server.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(log.valid());
  ChildCommand cmd;
  cmd.program = "/bin/sh";
  // The shell lists its own open descriptors into the log. The test then checks that fd 1 points
  // at the log and that the file opened without close-on-exec did not reach the child.
  cmd.args = {"-c", "ls -l /proc/$$/fd"};
  cmd.stdout_fd = log.get();
  cmd.stderr_fd = log.get();
  const auto pid = spawn_child(cmd);
  ASSERT_TRUE(pid.ok()) << pid.error();
  int status = 0;
  // Waiting for the shell makes sure its listing is complete before the log is read.
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  const std::string fds = test::read_file(t / "server.log");
  EXPECT_NE(fds.find("1 -> " + (t / "server.log")), std::string::npos) << fds;
  EXPECT_EQ(fds.find("held-open-by-the-shell"), std::string::npos) << fds;
}

}  // namespace
}  // namespace vt
