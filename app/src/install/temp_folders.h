#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "core/unique_fd.h"

namespace vt {

/// Prefix of the folder an update archive is downloaded into; the install
/// clears such folders that a killed run left behind.
inline constexpr const char* kDownloadFolderPrefix = "bundle-download-";

/// The system's temporary folder: TMPDIR when it is an absolute path, else "/tmp".
std::string system_temp_dir();

/// Creates a new folder in `base` named `prefix` followed by 6 random characters
/// (mode 0700); its path, or what failed.
Expected<std::string> make_unique_folder(const std::string& base, const std::string& prefix);

/// Marks the folder at `path` as in use for as long as the returned descriptor
/// is open (an exclusive lock on the folder); invalid when it cannot be locked.
UniqueFd hold_folder(const std::string& path);

/// Removes, in `base`, the folders whose names begin with one of `prefixes` and
/// that an earlier run left behind: owned by this user, not held by any process
/// (hold_folder), and not holding an entry named `keep_if_holding`. Errors are ignored.
void remove_left_folders(const std::string& base, const std::vector<std::string>& prefixes,
                         const std::string& keep_if_holding);

/// Removes `path` and everything below it without following links; errors ignored.
void remove_tree(const std::string& path);

}  // namespace vt
