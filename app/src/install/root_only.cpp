/*
 * Checks that a folder and each folder above it are real folders owned by root that no other
 * account can rewrite. The same walk exists in C++ and as an sh function for the privileged
 * script.
 */
#include "install/root_only.h"

#include <sys/stat.h>

#include "core/io_error.h"
#include "core/paths.h"

namespace vt {

Expected<std::monostate> check_root_only(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return Unexpected(folder + " is not an absolute path");
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The innermost folder must lack group and other write bits outright; a folder above it may have
  // them only together with the sticky bit.
  bool innermost = true;
  for (;;) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
      return Unexpected("cannot read " + path + ": " + last_io_error_text());
    if (!S_ISDIR(st.st_mode)) return Unexpected(path + " is not a folder but a link or file");
    if (st.st_uid != 0) return Unexpected(path + " is not owned by root");
    const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    if (others_write && (innermost || (st.st_mode & S_ISVTX) == 0))
      return Unexpected(path + " may be written by accounts other than root");
    if (path == "/") return std::monostate{};
    path = parent_path(path).value_or("/");
    if (path.empty()) path = "/";
    innermost = false;
  }
}

// The sh version reads the uid and octal mode with stat. The 0 prefix in $((0$2)) makes the shell
// read the mode as octal, 022 tests group and other write, and 01000 tests the sticky bit. dirname
// walks up until it reaches /.
std::string root_only_sh_function() {
  return "root_only() {\n"
         "  d=$1 inner=1\n"
         "  while :; do\n"
         "    [ -d \"$d\" ] && [ ! -L \"$d\" ] || return 1\n"
         "    set -- $(stat -c '%u %a' -- \"$d\") || return 1\n"
         "    [ \"$1\" = 0 ] || return 1\n"
         "    m=$((0$2))\n"
         "    if [ $((m & 022)) -ne 0 ]; then\n"
         "      [ $inner = 0 ] && [ $((m & 01000)) -ne 0 ] || return 1\n"
         "    fi\n"
         "    [ \"$d\" = / ] && return 0\n"
         "    d=$(dirname -- \"$d\") inner=0\n"
         "  done\n"
         "}\n";
}

}  // namespace vt
