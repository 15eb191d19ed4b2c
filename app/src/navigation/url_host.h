#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

/// The serialised host of a URL's host text: a domain in ASCII lower case, an
/// IPv4 address in dotted decimal, an IPv6 address in brackets, or for
/// `opaque` (non-special schemes) the text percent-encoded. nullopt when the
/// text is no valid host.
std::optional<std::string> parse_host(std::string_view input, bool opaque);

/// An IPv4 address from an ASCII domain in any of its forms (one to four
/// parts, each decimal, octal with a leading 0, or hexadecimal with 0x).
std::optional<std::uint32_t> parse_ipv4(std::string_view input);

/// An IPv6 address from the text between the brackets.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);

/// Dotted decimal, "127.0.0.1".
std::string serialize_ipv4(std::uint32_t address);

/// Lower-case hex pieces, the first longest run of two or more zero pieces
/// written as "::"; without brackets.
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace vt
