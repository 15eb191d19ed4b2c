#pragma once

#include <string>
#include <string_view>

namespace vt {

/// The URL standard's percent-encode sets, each one contained in the next.
enum class EncodeSet {
  kC0Control,     ///< C0 controls and every code point above U+007E
  kFragment,      ///< C0 control set, space, ", <, >, `
  kQuery,         ///< C0 control set, space, ", #, <, >
  kSpecialQuery,  ///< query set and '
  kPath,          ///< query set and ?, `, {, }
  kUserinfo,      ///< path set and /, :, ;, =, @, [ to ^, |
};

/// Whether the byte is encoded under `set`; every byte of a non-ASCII
/// code point (0x80 and above) is.
bool in_encode_set(unsigned char byte, EncodeSet set);

/// Appends `text` (UTF-8) to `out`, each byte in `set` written as "%XX".
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

/// The bytes of `text` with each "%XX" of two hex digits replaced by its byte.
std::string percent_decode(std::string_view text);

/// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, as a
/// decoder that does not fail reads it.
std::string utf8_with_replacement(std::string_view text);

}  // namespace vt
