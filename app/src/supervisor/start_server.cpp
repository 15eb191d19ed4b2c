/*
 * Starts the Node server and waits until it answers. start_server resolves Node, the server folder
 * and the data folder, removes any stale runtime.json and opens server.log for the child's output.
 * It then spawns "node server.js --port N" and records the child in the shared Server before
 * waiting, so stop_server can reach it meanwhile. wait_for_server loops every 250 ms and fails on
 * timeout or child exit. It succeeds once runtime.json names a URL that answers the probe.
 */
#include "supervisor/start_server.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include "core/io_error.h"
#include "core/paths.h"
#include "core/unique_fd.h"
#include "core/utf8.h"
#include "supervisor/create_dirs.h"
#include "supervisor/exit_status.h"
#include "supervisor/find_node.h"
#include "supervisor/find_server_dir.h"
#include "supervisor/free_port.h"
#include "supervisor/messages.h"
#include "supervisor/probe.h"
#include "supervisor/runtime_info.h"
#include "supervisor/server_port.h"
#include "supervisor/spawn_child.h"

namespace vt {
namespace {

constexpr std::chrono::milliseconds kPassPause{250};
// The permissions given are still reduced by the process umask.
constexpr mode_t kLogMode = 0666;

/// The exit status of the child in `server` once it has ended; polls without
/// blocking and keeps the reaped child in `server`.
std::optional<int> poll_child(Server& server) {
  // The lock makes this wait and stop_server's reaping mutually exclusive; WNOHANG keeps the lock
  // from being held long.
  std::lock_guard<std::mutex> lock(server.mutex);
  if (!server.child) return std::nullopt;
  ChildProcess& child = *server.child;
  if (!child.wait_status) {
    int status = 0;
    pid_t rc;
    do {
      rc = ::waitpid(child.pid, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    // A zero return means the child is still running. A failure leaves the status unset, so the
    // child keeps counting as alive.
    if (rc == child.pid) child.wait_status = status;
  }
  return child.wait_status;
}

}  // namespace

Expected<std::string> wait_for_server(Server& server, const std::string& data_dir,
                                      std::chrono::steady_clock::time_point start,
                                      std::chrono::milliseconds answer_limit) {
  const std::string log_path = join_path(data_dir, "server.log");
  const std::string runtime_path = join_path(data_dir, "runtime.json");
  for (;;) {
    // The limit is checked before sleeping, so a zero limit fails without polling even once.
    if (std::chrono::steady_clock::now() - start >= answer_limit) {
      return Unexpected(fill_message(kNoAnswerMessage, {utf8_lossy(log_path)}));
    }
    std::this_thread::sleep_for(kPassPause);
    // Exit is checked before runtime.json, so a child that wrote the file and then died is
    // reported as stopped.
    if (auto status = poll_child(server)) {
      return Unexpected(
          fill_message(kStoppedMessage, {exit_status_text(*status), utf8_lossy(log_path)}));
    }
    const auto info = read_runtime_json(runtime_path);
    if (!info) continue;
    const auto url = runtime_url(*info);
    // A missing url or a failed probe just tries again on the next pass.
    if (!url || !http_get_ok(*url)) continue;
    // The port is published only after the probe succeeds.
    server_port_from_url(*url);
    return *url;
  }
}

Expected<std::string> start_server(const AppHandle& app) {
  return start_server(app, search_inputs_from_process(app));
}

Expected<std::string> start_server(const AppHandle& app, const SearchInputs& inputs,
                                   std::chrono::milliseconds answer_limit) {
  auto node = find_node(inputs);
  if (!node) return Unexpected(node.error());
  auto server_dir = find_server_dir(inputs);
  if (!server_dir) return Unexpected(server_dir.error());
  auto data_dir = app.app_local_data_dir();
  if (!data_dir) return Unexpected(data_dir.error());

  if (const int err = create_dir_all(*data_dir); err != 0) {
    return Unexpected(
        fill_message(kCreateFailedMessage, {utf8_lossy(*data_dir), io_error_text(err)}));
  }
  // A file left by an earlier run must never be probed.
  (void)::unlink(join_path(*data_dir, "runtime.json").c_str());

  const std::string log_path = join_path(*data_dir, "server.log");
  // O_APPEND keeps the output of earlier runs in the log.
  UniqueFd log(::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kLogMode));
  if (!log.valid()) return Unexpected(last_io_error_text());
  // A second descriptor on the same open file gives standard error its own source for the child's
  // dup2.
  UniqueFd log_dup(::fcntl(log.get(), F_DUPFD_CLOEXEC, 0));
  if (!log_dup.valid()) return Unexpected(last_io_error_text());

  ChildCommand cmd;
  cmd.program = *node;
  // If free_port fails, its 0 is passed through as the port argument.
  cmd.args = {"server.js", "--port", std::to_string(free_port())};
  // An empty folder is the working directory itself, as the search tested it.
  cmd.working_dir = *server_dir;
  // What this process changed in its own environment is not the server's.
  cmd.base_env = app.start_environment();
  // VT_HOME hands the server the data folder where it writes runtime.json.
  cmd.env_overrides = {{"VT_HOME", *data_dir}, {"VT_APP", "1"}};
  cmd.stdout_fd = log.get();
  cmd.stderr_fd = log_dup.get();
  auto pid = spawn_child(cmd);
  if (!pid) {
    return Unexpected(fill_message(kSpawnFailedMessage, {utf8_lossy(*node), pid.error()}));
  }

  Server& server = app.server();
  {
    std::lock_guard<std::mutex> lock(server.mutex);
    server.child = ChildProcess{*pid, std::nullopt};
  }
  // The answer limit is measured from just after the spawn.
  return wait_for_server(server, *data_dir, std::chrono::steady_clock::now(), answer_limit);
}

}  // namespace vt
