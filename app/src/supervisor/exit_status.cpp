/*
 * Turns a waitpid status into readable text by testing exit, signal and stop in turn, with a
 * numeric fallback.
 */
#include "supervisor/exit_status.h"

#include <string.h>
#include <sys/wait.h>

namespace vt {

std::string exit_status_text(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit status: " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int sig = WTERMSIG(wait_status);
    std::string text = "signal: " + std::to_string(sig);
    // sigabbrev_np gives the name without its prefix, e.g. 9 becomes "signal: 9 (SIGKILL)". It
    // returns null for unknown numbers, and then the name is left out.
    if (const char* abbrev = ::sigabbrev_np(sig)) text += std::string(" (SIG") + abbrev + ")";
    if (WCOREDUMP(wait_status)) text += " (core dumped)";
    return text;
  }
  if (WIFSTOPPED(wait_status)) {
    return "stopped (not terminated) by signal: " + std::to_string(WSTOPSIG(wait_status));
  }
  return "unrecognised wait status: " + std::to_string(wait_status);
}

}  // namespace vt
