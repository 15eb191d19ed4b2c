#include "install/temp_folders.h"

#include <stdlib.h>
#include <sys/stat.h>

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

std::optional<std::string> choose_base_folder(dev_t bundle_dev, const std::string& bundle_path,
                                              const std::string& temp_dir) {
  // Both the new and the parked bundle must sit on the bundle's file system, so
  // that every move is a rename and never a copy.
  std::string parent = parent_path(bundle_path).value_or(".");
  for (const std::string& candidate : {temp_dir, parent}) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && st.st_dev == bundle_dev) return candidate;
  }
  return std::nullopt;
}

Expected<std::string> make_unique_folder(const std::string& base, const std::string& prefix) {
  // mkdtemp fills the six X with random letters and digits and creates atomically.
  std::string tmpl = join_path(base, prefix + "XXXXXX");
  if (::mkdtemp(tmpl.data()) == nullptr)
    return Unexpected("cannot create a temporary folder in " + base + ": " + last_io_error_text());
  return tmpl;
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace vt
