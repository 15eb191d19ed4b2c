/*
 * Ties an archive path to a folder that is removed, with everything in it, when the object is
 * destroyed. An empty folder string means nothing is held or removed.
 */
#include "update/downloaded_archive.h"

#include <utility>

#include "install/temp_folders.h"

namespace vt {

DownloadedArchive::DownloadedArchive(std::string folder, std::string path)
    : folder_(std::move(folder)),
      path_(std::move(path)),
      held_(folder_.empty() ? UniqueFd() : hold_folder(folder_)) {}

// The moved-from object is left with an empty folder, so only the new owner removes the tree.
DownloadedArchive::DownloadedArchive(DownloadedArchive&& other) noexcept
    : folder_(std::exchange(other.folder_, {})),
      path_(std::move(other.path_)),
      held_(std::move(other.held_)) {}

DownloadedArchive::~DownloadedArchive() {
  if (!folder_.empty()) remove_tree(folder_);
}

}  // namespace vt
