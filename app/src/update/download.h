#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "update/check_release.h"
#include "update/downloaded_archive.h"

namespace vt {

/// The largest update archive accepted: far above any real bundle, far below
/// what would fill a disk. The archive URL may be plain HTTP and the manifest
/// is unsigned, so anyone on the way could otherwise send without end.
inline constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{1} << 30;

struct DownloadOptions {
  /// Where the download's folder may be made, tried in order; empty: the
  /// system's temporary folder.
  std::vector<std::string> folders;
  std::uint64_t max_bytes = kMaxArchiveBytes;
};

/// Fetches the update's archive (any 2xx) into a file of a new folder, and
/// returns it only when `verify_signature` accepts it with `pubkey_b64`. A body
/// above `max_bytes` is an error; on every error the folder is removed.
Expected<DownloadedArchive> download_update(const AvailableUpdate& update,
                                            std::string_view pubkey_b64,
                                            const DownloadOptions& options = {});

}  // namespace vt
