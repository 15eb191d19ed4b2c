#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

/// UTS #46 ToASCII of a UTF-8 domain as URLs use it (non-transitional, no
/// hyphen, STD3 or DNS-length checks), followed by the URL rules: nullopt
/// when it fails, is empty or holds a forbidden domain code point.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace vt
