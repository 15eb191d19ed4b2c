/*
 * Turns titles with "&" markers into shown text, and builds app-named titles whose name survives
 * that step unchanged.
 */
#include "shell/menu_titles.h"

#include "core/unicode_space.h"

namespace vt {

std::string displayed_title(std::string_view title) {
  std::string shown;
  shown.reserve(title.size());
  // A lone "&", even the last character, is dropped, so "&&&" shows as "&".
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
  std::string_view name = trim_unicode_space(app_name);
  // An all-space name also gives the bare word, without a trailing space.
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
