#include "install/bundle_path.h"

#include <sys/stat.h>

#include "core/io_error.h"
#include "core/paths.h"

namespace vt {

std::string file_name_of(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::optional<std::string> bundle_of_macos_folder(const std::string& folder) {
  if (file_name_of(folder) != "MacOS") return std::nullopt;
  auto contents = parent_path(folder);
  if (!contents || file_name_of(*contents) != "Contents") return std::nullopt;
  return parent_path(*contents);
}

Expected<std::string> real_bundle_of_exe(const std::string& exe_path) {
  auto folder = parent_path(exe_path);
  // Matching the two names exactly, not as a substring of the path, keeps an
  // unusual install location from naming some unrelated ancestor as the bundle.
  auto bundle = folder ? bundle_of_macos_folder(*folder) : std::nullopt;
  if (!bundle)
    return Unexpected(exe_path + " does not lie in the Contents/MacOS folder of a bundle");
  const std::string plist = join_path(join_path(*bundle, "Contents"), "Info.plist");
  struct stat st {};
  if (::lstat(plist.c_str(), &st) != 0)
    return Unexpected(*bundle + " is not a bundle: cannot read " + plist + ": " +
                      last_io_error_text());
  if (!S_ISREG(st.st_mode))
    return Unexpected(*bundle + " is not a bundle: " + plist + " is not a regular file");
  return *bundle;
}

}  // namespace vt
