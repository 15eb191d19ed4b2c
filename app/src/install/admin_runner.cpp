/*
 * Runs an administrator script through pkexec and turns its exit status into success or a reason a
 * person can read.
 */
#include "install/admin_runner.h"

#include <sys/wait.h>

#include "install/admin_script.h"
#include "install/spawn.h"

namespace vt {
namespace {

/// pkexec's exit status when the prompt was dismissed or the user not authorised.
constexpr int kPkexecNotAuthorised = 126;

}  // namespace

Expected<std::monostate> run_with_pkexec(const std::string& script) {
  auto status = run_and_wait({"pkexec", "/bin/sh", "-c", script}, Streams::kInherited);
  if (!status) return Unexpected(status.error());
  // A script ended by a signal has no exit code to interpret.
  if (!WIFEXITED(*status))
    return Unexpected("the privileged replacement ended without an exit status");
  const int code = WEXITSTATUS(*status);
  if (code == 0) return std::monostate{};
  if (code == kPkexecNotAuthorised)
    return Unexpected("administrator authentication was cancelled or refused");
  // The generated admin script exits with this status when its parent folder fails the root-only
  // check.
  if (code == kAdminFolderNotRootOnly)
    return Unexpected(
        "the bundle's folder may be changed by an account other than root; nothing was changed");
  return Unexpected("the privileged replacement failed (exit status " + std::to_string(code) + ")");
}

}  // namespace vt
