/*
 * Thin wrappers that turn renameat2 with RENAME_EXCHANGE, and rename, into 0 or the errno of the
 * failure.
 */
#include "install/exchange.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

namespace vt {

int exchange_paths(const std::string& a, const std::string& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return 0;
  return errno;
}

int rename_path(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno;
}

}  // namespace vt
