#pragma once

#include <string_view>

namespace vt {

/// The text without Unicode White_Space characters at either end. Bytes that
/// are not well-formed UTF-8 are never taken for white space.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace vt
