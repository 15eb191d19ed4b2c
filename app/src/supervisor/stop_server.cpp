/*
 * Stops the server. Under the mutex it takes the child out of the shared Server, then sends
 * SIGKILL and reaps it unless it was already reaped. It then reads runtime.json, and if that names
 * a pid other than the child's and this process's own, it runs the kill command on that pid too.
 */
#include "supervisor/stop_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/paths.h"
#include "supervisor/runtime_info.h"
#include "supervisor/server_state.h"

// environ is the environment handed to the kill command.
extern char** environ;

namespace vt {
namespace {

// A blocking wait, restarted whenever a signal interrupts it.
pid_t wait_for(pid_t pid, int* status) {
  pid_t rc;
  do {
    rc = ::waitpid(pid, status, 0);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

/// Runs `kill <pid>` found through PATH, output to the null device, and waits
/// for it; every failure is ignored.
void run_kill_command(std::int32_t pid) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  int rc = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (rc == 0)
    rc = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The kill command inherits nothing beyond its three standard descriptors.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  if (rc == 0) {
    std::string prog = "kill";
    std::string arg = std::to_string(pid);
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t child = -1;
    // posix_spawnp finds kill through PATH, and with no signal option kill sends SIGTERM.
    if (posix_spawnp(&child, "kill", &actions, nullptr, argv, environ) == 0) {
      int status = 0;
      (void)wait_for(child, &status);
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

void stop_server(const AppHandle& app) {
  std::optional<ChildProcess> child;
  {
    Server& server = app.server();
    std::lock_guard<std::mutex> lock(server.mutex);
    // Taking the child out leaves the Server empty, so a later call or poll_child finds no child.
    child = std::exchange(server.child, std::nullopt);
    // A reaped child's pid may already belong to another process, so it is signalled only while
    // still unreaped.
    if (child && !child->wait_status) {
      (void)::kill(child->pid, SIGKILL);
      int status = 0;
      if (wait_for(child->pid, &status) == child->pid) child->wait_status = status;
    }
  }
  if (!child) return;

  const auto data_dir = app.app_local_data_dir();
  if (!data_dir) return;
  const auto info = read_runtime_json(join_path(*data_dir, "runtime.json"));
  if (!info) return;
  const auto pid = runtime_pid(*info);
  // The child itself was already killed, and this process must not signal itself.
  if (!pid || *pid == child->pid || *pid == ::getpid()) return;
  run_kill_command(*pid);
}

}  // namespace vt
