/*
 * Finds the per-user data folder and the bundle's resources folder from the environment and the
 * executable's own path, with string helpers that join paths and take their parent.
 */
#include "core/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "core/identity.h"

namespace vt {

Expected<std::string> app_local_data_dir_from_env() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored and the HOME fallback is used instead.
  if (xdg != nullptr && xdg[0] == '/') return join_path(xdg, std::string(kIdentifier));
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0')
    return join_path(join_path(home, ".local/share"), std::string(kIdentifier));
  return Unexpected("unknown path");
}

std::optional<std::string> current_exe_path() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    // A result that fills the buffer may be cut short, so the buffer doubles and the link is read
    // again.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

Expected<std::string> resource_dir_for_exe() {
  auto exe = current_exe_path();
  if (!exe) return Unexpected("unknown path");
  auto dir = parent_path(*exe);
  if (!dir) return Unexpected("unknown path");
  return join_path(*dir, "../Resources");
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::optional<std::string> parent_path(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // "/x" gives "/", while "/" itself and "///", which is trimmed to "/", have no parent.
  if (slash == 0) return p == "/" ? std::nullopt : std::optional<std::string>("/");
  return p.substr(0, slash);
}

}  // namespace vt
