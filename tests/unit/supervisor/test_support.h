#pragma once

// Helpers shared by the supervisor tests: a fake application handle, the real Node executable and
// small TCP listeners.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/app_handle.h"
#include "core/environment.h"
#include "core/paths.h"
#include "supervisor/search_inputs.h"
#include "supervisor/server_state.h"
#include "supervisor/stop_server.h"
#include "support/files.h"

namespace vt::test {

inline void make_dirs(const std::string& path) { std::filesystem::create_directories(path); }

/// The application handle the supervisor is given, with its folders in a
/// temporary place and a `Server` of its own.
struct FakeApp : AppHandle {
  std::optional<std::string> data_dir;
  std::optional<std::string> resources;
  /// The environment at start; without one, the test process's at each call.
  std::optional<Environment> environment;
  mutable Server state;
  mutable Environment environment_now;

  Expected<std::string> app_local_data_dir() const override {
    if (!data_dir) return Unexpected("unknown path");
    return *data_dir;
  }
  Expected<std::string> resource_dir() const override {
    if (!resources) return Unexpected("unknown path");
    return *resources;
  }
  Server& server() const override { return state; }
  const Environment& start_environment() const override {
    if (environment) return *environment;
    environment_now = current_environment();
    return environment_now;
  }
};

/// The machine's Node.js, found on PATH.
inline std::string real_node() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = join_path(folder, "node");
    struct stat st {};
    if (!folder.empty() && ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      return candidate;
    }
  }
  throw std::runtime_error("node is not on PATH");
}

/// The folder of the fixture server program.
inline std::string fixture_server_dir() {
  return std::string(VT_SOURCE_DIR) + "/tests/fixtures/servers/behaviours";
}

/// Search inputs that find the machine's Node and the fixture server.
inline SearchInputs fixture_inputs() {
  SearchInputs in;
  const std::string node = real_node();
  in.getenv = [node](const std::string& name) -> std::optional<std::string> {
    if (name == "VT_NODE") return node;
    if (name == "VT_DIR") return fixture_server_dir();
    return std::nullopt;
  };
  return in;
}

/// A test that starts the fixture server with its data folder in a temporary
/// place; whatever runs at the end is stopped.
class FixtureServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.data_dir = root / "data/com.quellwick.vantorel";
    SERVER_PORT.store(0);
  }
  void TearDown() override { stop_server(app); }

  SearchInputs inputs() const { return fixture_inputs(); }
  std::string log_path() const { return *app.data_dir + "/server.log"; }

  TempDir root;
  FakeApp app;
};

/// A TCP listener on 127.0.0.1 that hands each connection to `handler` on its
/// own thread, and counts connections.
class TestListener {
 public:
  using Handler = std::function<void(int fd)>;

  explicit TestListener(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 16) != 0) {
      throw std::runtime_error("listener setup failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~TestListener() {
    stop_ = true;
    thread_.join();
    for (auto& t : workers_) t.join();
    ::close(fd_);
  }
  TestListener(const TestListener&) = delete;
  TestListener& operator=(const TestListener&) = delete;

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int connections() const { return connections_; }
  /// Everything received on the first connection so far.
  std::string first_request() const {
    std::lock_guard<std::mutex> lock(mu_);
    return first_request_;
  }
  /// Reads what the peer sent until the blank line that ends the headers.
  void read_request(int fd) {
    std::string got;
    char buf[1024];
    while (got.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    std::lock_guard<std::mutex> lock(mu_);
    if (first_request_.empty()) first_request_ = got;
  }

 private:
  void run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      ++connections_;
      workers_.emplace_back([this, conn] {
        handler_(conn);
        ::close(conn);
      });
    }
  }

  Handler handler_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mu_;
  std::string first_request_;
  std::thread thread_;
  std::vector<std::thread> workers_;
};

/// Sends all of `text` on `fd`.
inline void send_text(int fd, const std::string& text) {
  (void)::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

}  // namespace vt::test
