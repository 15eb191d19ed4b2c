#pragma once

#include <span>
#include <string>
#include <variant>

#include "core/expected.h"

namespace vt {

/// Unpacks a gzip-compressed tar of a bundle into the existing folder `dest`,
/// dropping each entry's first path component. Refuses (and stops at) entries
/// with ".." or an absolute path, links that could lead out of `dest`, hard
/// links, device files, FIFOs and sockets, and never writes through a symbolic
/// link. Files keep only the nine permission bits of their archived mode;
/// owners are not taken from the archive. On failure `dest` may hold a part.
Expected<std::monostate> unpack_bundle_archive(std::span<const unsigned char> archive_bytes,
                                               const std::string& dest);

/// The same for the archive in the file at `archive_path`, read piece by piece.
Expected<std::monostate> unpack_bundle_archive_file(const std::string& archive_path,
                                                    const std::string& dest);

}  // namespace vt
