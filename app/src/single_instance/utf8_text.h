#pragma once

#include <string>
#include <string_view>

namespace vt {

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
/// code points above U+10FFFF).
bool utf8_is_valid(std::string_view bytes);

/// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_replace_invalid(std::string_view bytes);

}  // namespace vt
