/*
 * Starts other programs with posix_spawn or posix_spawnp. The private spawn builds the file
 * actions, which optionally point the three standard streams at /dev/null and close every
 * descriptor above standard error. It then turns argv and the optional environment into the
 * null-terminated pointer arrays the call takes. run_and_wait looks the program up in PATH and
 * blocks for its raw wait status; start_detached uses `path` as given and returns the pid without
 * waiting.
 */
#include "install/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "core/io_error.h"

// The process environment declared by POSIX, passed on when no Environment is given.
extern char** environ;

namespace vt {
namespace {

/// posix_spawn's file actions, released on every path.
class FileActions {
 public:
  // ok_ records whether init succeeded, so that destroy only ever runs on initialized actions.
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&fa_) == 0; }
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&fa_);
  }
  // Copies are refused so that destroy cannot run twice on the same actions.
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &fa_; }

 private:
  posix_spawn_file_actions_t fa_{};
  bool ok_ = false;
};

/// Starts the program with `env`, or this process's environment when there is none.
Expected<pid_t> spawn(const std::string& path, const std::vector<std::string>& argv,
                      Streams streams, bool search_path, Environment* env) {
  if (argv.empty()) return Unexpected("no program to start");
  FileActions fa;
  if (!fa.ok()) return Unexpected("cannot prepare to start " + path);
  if (streams == Streams::kNullDevice) {
    ::posix_spawn_file_actions_addopen(fa.get(), 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(fa.get(), 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(fa.get(), 2, "/dev/null", O_WRONLY, 0);
  }
  // The new program gets its standard streams and nothing else this process holds
  // open, its libraries' descriptors included.
  if (::posix_spawn_file_actions_addclosefrom_np(fa.get(), STDERR_FILENO + 1) != 0)
    return Unexpected("cannot prepare to start " + path);
  std::vector<char*> args;
  // The pointers borrow argv's strings, which outlive the spawn call; const_cast is needed because
  // posix_spawn takes char* const*.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (env != nullptr) envp = environment_pointers(*env);
  // envp is local and so stays alive until the spawn call below has copied what it needs.
  char* const* e = env != nullptr ? envp.data() : environ;
  pid_t pid = -1;
  int err = search_path ? ::posix_spawnp(&pid, path.c_str(), fa.get(), nullptr, args.data(), e)
                        : ::posix_spawn(&pid, path.c_str(), fa.get(), nullptr, args.data(), e);
  if (err != 0) return Unexpected("cannot start " + path + ": " + io_error_text(err));
  return pid;
}

}  // namespace

Expected<int> run_and_wait(const std::vector<std::string>& argv, Streams streams) {
  if (argv.empty()) return Unexpected("no program to start");
  auto pid = spawn(argv[0], argv, streams, true, nullptr);
  if (!pid) return Unexpected(pid.error());
  int status = 0;
  // A wait interrupted by a signal fails with EINTR and is retried; any other failure ends the
  // wait with an error.
  while (::waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR)
      return Unexpected("cannot wait for " + argv[0] + ": " + last_io_error_text());
  }
  // The raw status, still to be read with WIFEXITED and related macros.
  return status;
}

Expected<pid_t> start_detached(const std::string& path, const std::vector<std::string>& argv,
                               Streams streams, Environment env) {
  return spawn(path, argv, streams, false, &env);
}

}  // namespace vt
