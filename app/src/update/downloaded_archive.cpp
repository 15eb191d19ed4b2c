#include "update/downloaded_archive.h"

#include <utility>

#include "install/temp_folders.h"

namespace vt {

DownloadedArchive::DownloadedArchive(DownloadedArchive&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), path_(std::move(other.path_)) {}

DownloadedArchive::~DownloadedArchive() {
  if (!folder_.empty()) remove_tree(folder_);
}

}  // namespace vt
