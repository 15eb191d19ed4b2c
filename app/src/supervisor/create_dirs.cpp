/*
 * Creates a folder and its missing parents by trying mkdir first and, on ENOENT only, recursing
 * into the parent before retrying.
 */
#include "supervisor/create_dirs.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/paths.h"

namespace vt {
namespace {

bool is_dir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int create_dir_all(const std::string& path) {
  if (path.empty()) return 0;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int err = errno;
  if (err == ENOENT) {
    if (auto parent = parent_path(path)) {
      if (const int perr = create_dir_all(*parent); perr != 0) return perr;
      if (::mkdir(path.c_str(), 0777) == 0) return 0;
      err = errno;
    }
  }
  // A failed mkdir still counts as success when a folder is already there, for example one created
  // concurrently. A file at the path returns the mkdir errno.
  return is_dir(path) ? 0 : err;
}

}  // namespace vt
