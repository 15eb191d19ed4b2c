/*
 * Gathers the search inputs from the live process: environment lookups, the arguments from
 * /proc/self/cmdline, the executable's folder, the current directory and the app's resource
 * folder. Any source that cannot be read is left empty instead of failing the whole gathering.
 */
#include "supervisor/search_inputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/paths.h"
#include "core/unique_fd.h"

namespace vt {
namespace {

std::optional<std::string> read_cmdline() {
  UniqueFd fd(::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string image;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // The file is read until end of file and partial reads are appended, since a /proc file
    // reports no useful size.
    if (n == 0) return image;
    image.append(buf, static_cast<std::size_t>(n));
  }
}

std::optional<std::string> working_directory() {
  std::string buf(4096, '\0');
  for (;;) {
    // ERANGE means the buffer was too short, so it doubles from 4096 to 8192 and so on. Any other
    // error leaves the directory unset. Copying through c_str drops the unused trailing NUL bytes.
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::string(buf.c_str());
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

// "a\0b\0" gives "a" and "b", and "a\0\0b\0" gives "a", "" and "b". A final piece without a NUL is
// still taken, and an empty image gives no arguments.
std::vector<std::string> split_cmdline(const std::string& image) {
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < image.size()) {
    std::size_t end = image.find('\0', start);
    if (end == std::string::npos) end = image.size();
    args.push_back(image.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

SearchInputs search_inputs_from_process(const AppHandle& app) {
  SearchInputs in;
  // The environment is read at each call, not captured once.
  in.getenv = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
  if (auto image = read_cmdline()) in.args = split_cmdline(*image);
  if (auto exe = current_exe_path()) in.exe_dir = parent_path(*exe);
  in.working_dir = working_directory();
  // The resource folder is recorded only when the app reports it successfully.
  if (auto res = app.resource_dir(); res.ok()) in.resource_dir = res.value();
  return in;
}

}  // namespace vt
