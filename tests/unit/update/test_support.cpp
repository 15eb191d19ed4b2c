/*
 * Process and encoding helpers for the update tests. A posix_spawnp wrapper lets run execute a
 * program and wait for its exit status. Base64 goes through libsodium's original variant with
 * padding. EndpointServer launches the Node endpoint fixture with a routes file and a request log
 * in its own temporary folder, reads the port the server prints on standard output, and kills it
 * on destruction.
 */
#include "unit/update/test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/unique_fd.h"

extern char** environ;

namespace vt::test {

namespace {

// Extra variables go before the inherited environment. A non-negative stdout_fd becomes the
// child's standard output. Returns -1 when the program cannot be started.
pid_t spawn(const std::vector<std::string>& argv, int stdout_fd,
            const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env_strings = extra_env;
  for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
  std::vector<char*> env;
  // These pointers point into env_strings, which must stay alive until posix_spawnp returns.
  for (auto& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

int run(const std::vector<std::string>& argv) {
  pid_t pid = spawn(argv, -1);
  if (pid < 0) return -1;
  int status = 0;
  // Retries when a signal interrupts the wait; any other failure reports -1.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string base64(const std::string& bytes) {
  // The encoded length includes the terminating NUL, which is cut off below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string unbase64(const std::string& text) {
  // Decoded output is never longer than its input. No ignored characters and a null end pointer
  // mean the whole text must be clean base64, so a trailing line end makes decoding fail.
  std::string out(text.size(), '\0');
  size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return {};
  out.resize(len);
  return out;
}

EndpointServer::EndpointServer(const nlohmann::json& routes, const std::string& tls_key,
                               const std::string& tls_cert) {
  std::vector<std::string> env;
  // TLS variables are passed, and the scheme becomes https, only when a key is given.
  if (!tls_key.empty()) {
    env = {"TLS_KEY=" + tls_key, "TLS_CERT=" + tls_cert};
    scheme_ = "https";
  }
  write_file(dir_ / "routes.json", routes.dump());
  write_file(dir_ / "log.jsonl", "");
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child except the copy duplicated onto its standard
  // output.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  pid_ = spawn({"node", std::string(VT_SOURCE_DIR) + "/tests/fixtures/update/endpoint_server.js",
                dir_ / "routes.json", dir_ / "log.jsonl"},
               write_end.get(), env);
  // Closing the parent's write end lets the read below see end of file if the child dies before
  // printing its port.
  write_end.reset();
  if (pid_ < 0) {
    ADD_FAILURE() << "cannot start node";
    return;
  }
  std::string line;
  // Reads one byte at a time up to the first newline so nothing after the port line is consumed.
  char c;
  while (::read(read_end.get(), &c, 1) == 1 && c != '\n') line += c;
  if (line.rfind("PORT ", 0) != 0) {
    ADD_FAILURE() << "endpoint server did not report its port: " << line;
    return;
  }
  // Skips the five characters of "PORT ".
  port_ = std::stoi(line.substr(5));
}

EndpointServer::~EndpointServer() {
  // Kills the server and then reaps it so no zombie process is left.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
  }
}

std::string EndpointServer::url(const std::string& path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

// The server appends one JSON object per line to the log; blank lines are skipped.
std::vector<nlohmann::json> EndpointServer::requests() const {
  std::vector<nlohmann::json> out;
  std::istringstream log(read_file(dir_ / "log.jsonl"));
  for (std::string line; std::getline(log, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

}  // namespace vt::test
