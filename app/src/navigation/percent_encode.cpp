/*
 * Helpers for percent-encoding in URLs. in_encode_set decides, byte by byte, whether a byte must
 * be escaped in a given set, and append_percent_encoded writes text with those bytes escaped.
 * percent_decode reverses the escapes. utf8_with_replacement then turns the decoded bytes into
 * well-formed UTF-8, with utf8_sequence marking each ill-formed part that becomes one replacement
 * character. The sets nest: query lies inside path, which lies inside userinfo.
 */
#include "navigation/percent_encode.h"

namespace vt {

namespace {

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

// The value 0 to 15 of a hex digit in either case, or -1, which callers test for.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// How many bytes at the start of `s` a UTF-8 decoder consumes for one code
// point: `*ok` tells whether they form one, or are the maximal ill-formed
// part that becomes one U+FFFD.
std::size_t utf8_sequence(std::string_view s, bool* ok) {
  // Precondition: `s` is not empty; utf8_with_replacement only calls while text remains.
  const auto b0 = static_cast<unsigned char>(s[0]);
  *ok = true;
  if (b0 < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF fall to the else branch and are a one-byte error.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    *ok = false;
    return 1;
  }
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= s.size()) {
      *ok = false;
      return i;
    }
    const auto b = static_cast<unsigned char>(s[i]);
    // Example: "\xE0\x80" fails at i = 1 since 0x80 < 0xA0, so 1 is returned; the lone 0x80 then
    // fails again, giving two replacements.
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) {
      *ok = false;
      return i;
    }
  }
  return len;
}

}  // namespace

bool in_encode_set(unsigned char b, EncodeSet set) {
  // Control bytes, DEL and every non-ASCII byte are in each set.
  if (b < 0x20 || b > 0x7E) return true;
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
    case EncodeSet::kQuery:
      return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
    case EncodeSet::kSpecialQuery:
      return b == '\'' || in_encode_set(b, EncodeSet::kQuery);
    case EncodeSet::kPath:
      return b == '?' || b == '`' || b == '{' || b == '}' || in_encode_set(b, EncodeSet::kQuery);
    case EncodeSet::kUserinfo:
      return b == '/' || b == ':' || b == ';' || b == '=' || b == '@' || (b >= '[' && b <= '^') ||
             b == '|' || in_encode_set(b, EncodeSet::kPath);
  }
  return true;
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (in_encode_set(b, set)) {
      out += '%';
      // Example: a space, 0x20, becomes "%20"; the hex digits are uppercase.
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Example: "%41" gives "A". A "%" without two hex digits after it, such as "%4G" or one at the
    // end, is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string utf8_with_replacement(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    bool ok;
    const std::size_t len = utf8_sequence(text, &ok);
    if (ok) {
      out.append(text.substr(0, len));
    } else {
      out += kReplacementChar;
    }
    // len is at least 1, so the loop always advances.
    text.remove_prefix(len);
  }
  return out;
}

}  // namespace vt
