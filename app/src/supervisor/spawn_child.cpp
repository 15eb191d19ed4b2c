#include "supervisor/spawn_child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "core/io_error.h"
#include "core/paths.h"

namespace vt {
namespace {

/// Frees the posix_spawn objects on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  int init_error = 0;
  bool have_actions = false, have_attr = false;

  SpawnSetup() {
    init_error = posix_spawn_file_actions_init(&actions);
    have_actions = init_error == 0;
    if (init_error == 0) {
      init_error = posix_spawnattr_init(&attr);
      have_attr = init_error == 0;
    }
  }
  ~SpawnSetup() {
    if (have_attr) posix_spawnattr_destroy(&attr);
    if (have_actions) posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::string current_dir() {
  std::string buf(4096, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.c_str());
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

Expected<pid_t> spawn_child(const ChildCommand& cmd) {
  SpawnSetup setup;
  if (setup.init_error != 0) return Unexpected(io_error_text(setup.init_error));
  // Output first: should a log descriptor be 0, it is copied before 0 is reopened.
  int rc = posix_spawn_file_actions_adddup2(&setup.actions, cmd.stdout_fd, STDOUT_FILENO);
  if (rc == 0) rc = posix_spawn_file_actions_adddup2(&setup.actions, cmd.stderr_fd, STDERR_FILENO);
  if (rc == 0) {
    rc = posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  // Whatever else this process holds open (its own or its libraries') is not the server's.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  if (rc == 0 && !cmd.working_dir.empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&setup.actions, cmd.working_dir.c_str());
  }
  // The child starts with no blocked signals and SIGPIPE at its default, whatever
  // this process's threads have set up for themselves.
  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attr, &empty);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  if (rc == 0)
    rc = posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc != 0) return Unexpected(io_error_text(rc));

  // The child changes folder before exec, so a relative program path must be
  // anchored to our working directory, where it was found.
  std::string program = cmd.program;
  if (!program.empty() && program.front() != '/') {
    if (const std::string cwd = current_dir(); !cwd.empty()) program = join_path(cwd, program);
  }
  std::vector<std::string> argv_strings;
  argv_strings.push_back(cmd.program);
  argv_strings.insert(argv_strings.end(), cmd.args.begin(), cmd.args.end());
  Environment env_strings = environment_with(cmd.base_env, cmd.env_overrides);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = environment_pointers(env_strings);

  pid_t pid = -1;
  rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (rc != 0) return Unexpected(io_error_text(rc));
  return pid;
}

}  // namespace vt
