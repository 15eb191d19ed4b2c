#include "single_instance/launch_info.h"

#include <unistd.h>

#include <cerrno>

#include "core/read_file.h"

namespace vt {

std::string current_dir_or_empty() {
  std::string buf(256, '\0');
  while (true) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) {
      buf.resize(buf.find('\0'));
      return buf;
    }
    if (errno != ERANGE) return {};
    buf.assign(buf.size() * 2, '\0');
  }
}

std::vector<std::string> process_arguments() {
  // Far above any argument list the system lets a program start with.
  constexpr std::size_t kMaxCmdlineBytes = 16 << 20;
  return split_cmdline(read_small_file("/proc/self/cmdline", kMaxCmdlineBytes).value_or(""));
}

std::vector<std::string> split_cmdline(std::string_view raw) {
  // Splitting at terminators rather than separators keeps empty arguments.
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < raw.size()) {
    const std::size_t end = raw.find('\0', start);
    if (end == std::string_view::npos) {
      args.emplace_back(raw.substr(start));
      break;
    }
    args.emplace_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace vt
