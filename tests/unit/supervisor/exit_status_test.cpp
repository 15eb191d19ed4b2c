/*
 * Checks exit_status_text against wait statuses built by hand and against one taken from a real
 * child.
 */
#include "supervisor/exit_status.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

namespace vt {
namespace {

// W_EXITCODE packs a code or a signal into a status, so both forms are tried without any child;
// WCOREFLAG adds the core-dump bit.
TEST(ExitStatusText, PlatformForms) {
  struct Case {
    int status;
    const char* want;
  } cases[] = {
      {W_EXITCODE(0, 0), "exit status: 0"},
      {W_EXITCODE(3, 0), "exit status: 3"},
      {W_EXITCODE(255, 0), "exit status: 255"},
      {W_EXITCODE(0, SIGKILL), "signal: 9 (SIGKILL)"},
      {W_EXITCODE(0, SIGTERM), "signal: 15 (SIGTERM)"},
      {W_EXITCODE(0, SIGSEGV) | WCOREFLAG, "signal: 11 (SIGSEGV) (core dumped)"},
  };
  for (const auto& c : cases) EXPECT_EQ(exit_status_text(c.status), c.want);
}

// The child kills itself, so waitpid returns a status made by the kernel.
TEST(ExitStatusText, RealChildEndedBySignal) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(exit_status_text(status), "signal: 9 (SIGKILL)");
}

}  // namespace
}  // namespace vt
