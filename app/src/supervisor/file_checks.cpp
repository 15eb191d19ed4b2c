/*
 * Checks that a path names an existing regular file, following symbolic links, and that a folder
 * holds a regular server.js.
 */
#include "supervisor/file_checks.h"

#include <sys/stat.h>

#include "core/paths.h"

namespace vt {

bool passes_file_test(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool passes_server_folder_test(const std::string& folder) {
  return passes_file_test(join_path(folder, "server.js"));
}

}  // namespace vt
