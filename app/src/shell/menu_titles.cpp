#include "shell/menu_titles.h"

#include <array>

namespace vt {
namespace {

// Unicode White_Space beyond ASCII, as UTF-8: U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the white-space character at the front (or back) of s, 0 when there is none.
size_t space_at_front(std::string_view s) {
  if (!s.empty() && is_ascii_space(s.front())) return 1;
  for (auto w : kWideSpaces)
    if (s.starts_with(w)) return w.size();
  return 0;
}

size_t space_at_back(std::string_view s) {
  if (!s.empty() && is_ascii_space(s.back())) return 1;
  for (auto w : kWideSpaces)
    if (s.ends_with(w)) return w.size();
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view name) {
  while (size_t n = space_at_front(name)) name.remove_prefix(n);
  while (size_t n = space_at_back(name)) name.remove_suffix(n);
  return name;
}

std::string displayed_title(std::string_view title) {
  std::string shown;
  shown.reserve(title.size());
  for (size_t i = 0; i < title.size(); ++i) {
    if (title[i] != '&') {
      shown += title[i];
    } else if (i + 1 < title.size() && title[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

std::string title_with_app_name(std::string_view word, std::string_view app_name) {
  std::string_view name = trim_white_space(app_name);
  if (name.empty()) return std::string(word);
  std::string title(word);
  title += ' ';
  for (char c : name) {
    title += c;
    if (c == '&') title += '&';
  }
  return title;
}

}  // namespace vt
