#include "install/temp_folders.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/io_error.h"
#include "core/paths.h"

namespace vt {

std::string system_temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && tmp[0] == '/') return tmp;
  return "/tmp";
}

Expected<std::string> make_unique_folder(const std::string& base, const std::string& prefix) {
  // mkdtemp fills the six X with random letters and digits and creates atomically.
  std::string tmpl = join_path(base, prefix + "XXXXXX");
  if (::mkdtemp(tmpl.data()) == nullptr)
    return Unexpected("cannot create a temporary folder in " + base + ": " + last_io_error_text());
  return tmpl;
}

UniqueFd hold_folder(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) fd.reset();
  return fd;
}

void remove_left_folders(const std::string& base, const std::vector<std::string>& prefixes,
                         const std::string& keep_if_holding) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename().string();
    bool ours = false;
    for (const auto& prefix : prefixes) ours = ours || name.starts_with(prefix);
    if (!ours) continue;
    const std::string path = entry.path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    // A folder in use is held by its install; one that holds the previous
    // version may be its only copy.
    UniqueFd held = hold_folder(path);
    if (!held.valid()) continue;
    struct stat kept {};
    if (::fstatat(held.get(), keep_if_holding.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0) continue;
    remove_tree(path);
  }
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace vt
