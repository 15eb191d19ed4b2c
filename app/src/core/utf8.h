#pragma once

#include <string>
#include <string_view>

namespace vt {

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
/// code points above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD, so that
/// paths of any bytes can be shown in a message.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vt
