#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

/// UTS #46 ToASCII of a UTF-8 domain as URLs use it (non-transitional, with
/// Bidi and joiner checks), followed by the URL rules: nullopt when it fails,
/// is empty or holds a forbidden domain code point. Non-ASCII labels also meet
/// libidn2's hyphen and 63-octet checks, which URLs leave off: those are refused.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace vt
