#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/expected.h"

namespace vt {

/// Success without a value.
using Verified = std::monostate;

/// Checks `data` against a minisign signature file and public-key file, each
/// given as standard base64: key ids agree, the signature (prehashed or legacy)
/// and the global signature over signature and trusted comment hold, and a
/// "version:" field of the trusted comment, if any, names `release_version`.
Expected<Verified> verify_signature(std::string_view data, std::string_view signature_b64,
                                    std::string_view release_version, std::string_view pubkey_b64);

/// The same check for the archive in the file at `path`, read piece by piece for
/// the prehashed form (the legacy form signs the bytes themselves: mapped whole).
Expected<Verified> verify_signature_file(const std::string& path, std::string_view signature_b64,
                                         std::string_view release_version,
                                         std::string_view pubkey_b64);

}  // namespace vt
