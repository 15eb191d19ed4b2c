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

/// The file each folder made by make_marked_folder holds from its first moment:
/// the proof that an install or download made the folder, not its name.
inline constexpr const char* kMadeByUpdateMarker = ".made-by-vantorel-update";

/// The system's temporary folder: TMPDIR when it is an absolute path, else "/tmp".
std::string system_temp_dir();

/// Where an install for `bundle` makes its temporary folders, in this order: of
/// `temp_dir` and the bundle's parent those on the bundle's file system (every
/// move is then a rename), then `temp_dir` wherever it lies.
std::vector<std::string> temp_bases(const std::string& bundle, const std::string& temp_dir);

/// A folder made by make_marked_folder, held open and locked (so that no
/// clean-up takes it while it is in use) and removed, by descriptor, with this
/// object unless kept.
class MarkedFolder {
 public:
  MarkedFolder(std::string path, UniqueFd parent, std::string name, UniqueFd self);
  MarkedFolder(MarkedFolder&&) noexcept = default;
  MarkedFolder& operator=(MarkedFolder&&) = delete;
  MarkedFolder(const MarkedFolder&) = delete;
  MarkedFolder& operator=(const MarkedFolder&) = delete;
  ~MarkedFolder();

  const std::string& path() const { return path_; }
  /// Leaves the folder in place at the end (it holds something to keep).
  void keep() { keep_ = true; }

 private:
  std::string path_;
  UniqueFd parent_;
  std::string name_;
  UniqueFd self_;
  bool keep_ = false;
};

/// Creates a new folder in `base` named `prefix` followed by 6 random characters
/// (mode 0700), locks it and writes the marker into it; the folder, or what failed.
Expected<MarkedFolder> make_marked_folder(const std::string& base, const std::string& prefix);

/// Removes, in `base`, the folders that an earlier run left behind: named with
/// one of `prefixes`, a real folder owned by this user, holding the marker as a
/// regular file of this user, not held by any live run, and not holding an entry
/// named `keep_if_holding`. Links are never followed; errors are ignored.
void remove_left_folders(const std::string& base, const std::vector<std::string>& prefixes,
                         const std::string& keep_if_holding);

/// Removes everything inside the open folder `dir` without following links;
/// false when something could not be removed.
bool clear_folder(int dir);

}  // namespace vt
