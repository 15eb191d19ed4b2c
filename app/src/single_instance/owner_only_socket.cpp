#include "single_instance/owner_only_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/io_error.h"
#include "single_instance/unix_address.h"

namespace vt {
namespace {

constexpr int kBacklog = 16;

/// A private folder beside the final path, removed with whatever is left in it.
class ScratchDir {
 public:
  explicit ScratchDir(std::string tmpl) : path_(std::move(tmpl)) {
    std::vector<char> buf(path_.begin(), path_.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) {
      path_.clear();
    } else {
      path_ = buf.data();
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir() {
    if (path_.empty()) return;
    ::unlink(socket_path().c_str());
    ::rmdir(path_.c_str());
  }
  bool ok() const { return !path_.empty(); }
  std::string socket_path() const { return path_ + "/s"; }

 private:
  std::string path_;
};

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Expected<UniqueFd> listen_owner_only(const std::string& path) {
  if (!unix_address(path)) return Unexpected("socket path does not fit a socket address");
  // bind() takes the mode from the process umask, which other threads share;
  // binding inside a 0700 folder and linking the socket into place instead
  // means the path is never reachable with a wider mode.
  const ScratchDir scratch(parent_of(path) + "/.si-XXXXXX");
  if (!scratch.ok()) return Unexpected("mkdtemp: " + last_io_error_text());
  const std::string temp = scratch.socket_path();
  const auto temp_addr = unix_address(temp);
  if (!temp_addr) return Unexpected("socket path does not fit a socket address");

  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return Unexpected("socket: " + last_io_error_text());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*temp_addr), sizeof *temp_addr) != 0) {
    return Unexpected("bind: " + last_io_error_text());
  }
  if (::chmod(temp.c_str(), S_IRUSR | S_IWUSR) != 0) {
    return Unexpected("chmod: " + last_io_error_text());
  }
  if (::listen(fd.get(), kBacklog) != 0) return Unexpected("listen: " + last_io_error_text());
  // link() never replaces: a path that exists stays someone else's.
  if (::link(temp.c_str(), path.c_str()) != 0) {
    return Unexpected("link " + path + ": " + last_io_error_text());
  }
  return fd;
}

}  // namespace vt
