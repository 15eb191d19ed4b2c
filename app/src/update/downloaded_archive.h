#pragma once

#include <string>

namespace vt {

/// An update archive on disk, in a folder of its own that goes with it.
class DownloadedArchive {
 public:
  /// Takes over `folder` (removed with everything in it at the end; empty: none)
  /// and names the archive file `path`.
  DownloadedArchive(std::string folder, std::string path)
      : folder_(std::move(folder)), path_(std::move(path)) {}
  DownloadedArchive(DownloadedArchive&& other) noexcept;
  DownloadedArchive& operator=(DownloadedArchive&&) = delete;
  DownloadedArchive(const DownloadedArchive&) = delete;
  DownloadedArchive& operator=(const DownloadedArchive&) = delete;
  ~DownloadedArchive();

  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace vt
