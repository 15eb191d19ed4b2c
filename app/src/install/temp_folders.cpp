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
