#include "core/unicode_space.h"

#include <cstdint>

namespace vt {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

/// Length of the white-space character at the start of `s`, or 0.
size_t leading_space_len(std::string_view s) {
  if (s.empty()) return 0;
  auto b = [&](size_t i) { return static_cast<std::uint8_t>(s[i]); };
  if (b(0) < 0x80) return is_white_space(b(0)) ? 1 : 0;
  // Every White_Space character above ASCII takes two or three bytes.
  if (s.size() >= 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    char32_t c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return c >= 0x80 && is_white_space(c) ? 2 : 0;
  }
  if (s.size() >= 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    char32_t c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return c >= 0x800 && is_white_space(c) ? 3 : 0;
  }
  return 0;
}

/// Length of the white-space character at the end of `s`, or 0.
size_t trailing_space_len(std::string_view s) {
  for (size_t n = 1; n <= 3 && n <= s.size(); ++n)
    if (leading_space_len(s.substr(s.size() - n)) == n) return n;
  return 0;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  while (size_t n = leading_space_len(text)) text.remove_prefix(n);
  while (size_t n = trailing_space_len(text)) text.remove_suffix(n);
  return text;
}

}  // namespace vt
