#pragma once

#include <optional>
#include <string>

#include "install/temp_folders.h"

namespace vt {

/// An update archive on disk, in a folder of its own that goes with it.
class DownloadedArchive {
 public:
  /// The archive file `path`, in `folder` (removed with everything in it at the
  /// end; none: the file is left alone).
  explicit DownloadedArchive(std::string path, std::optional<MarkedFolder> folder = std::nullopt)
      : path_(std::move(path)), folder_(std::move(folder)) {}

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<MarkedFolder> folder_;
};

}  // namespace vt
