#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

/// What a second launch hands to the running copy.
struct Handover {
  std::vector<std::string> args;
  std::string cwd;
};

/// The message bytes: cwd, two NUL bytes, the arguments joined by one NUL each;
/// invalid UTF-8 in any part becomes U+FFFD.
std::string encode_handover(std::string_view cwd, const std::vector<std::string>& args);

/// The hand-over in `bytes`, or nothing when they are not valid UTF-8.
std::optional<Handover> decode_handover(std::string_view bytes);

/// Splits valid text at the first NUL pair (cwd before it) and the rest at every
/// NUL, empty parts kept; without a pair both the cwd and the rest are empty.
Handover split_handover(std::string_view text);

}  // namespace vt
