#pragma once

#include <string>

namespace vt {

/// Creates `path` and every missing parent with mode 0777 (less the umask); an
/// existing folder is fine. Returns 0 or the errno of the failing step.
int create_dir_all(const std::string& path);

}  // namespace vt
