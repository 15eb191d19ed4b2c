#pragma once

#include <string>

#include "core/unique_fd.h"

namespace vt {

/// An update archive on disk, in a folder of its own that goes with it.
class DownloadedArchive {
 public:
  /// Takes over `folder` (removed with everything in it at the end; empty: none)
  /// and names the archive file `path`.
  DownloadedArchive(std::string folder, std::string path);
  DownloadedArchive(DownloadedArchive&& other) noexcept;
  DownloadedArchive& operator=(DownloadedArchive&&) = delete;
  DownloadedArchive(const DownloadedArchive&) = delete;
  DownloadedArchive& operator=(const DownloadedArchive&) = delete;
  ~DownloadedArchive();

  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  /// Marks the folder as in use, so that no install clears it meanwhile.
  UniqueFd held_;
};

}  // namespace vt
