/*
 * Checks RFC 3339 date-time text by position. It expects a fixed 19-character date and time, an
 * optional fraction, then "Z" or a signed "hh:mm" offset that must end the string.
 */
#include "update/rfc3339.h"

namespace vt {
namespace {

/// Reads exactly `n` digits at `pos` into `out`.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  // An out-of-range position fails here instead of reading past the end.
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // month must already be within 1..12 because it indexes the table, and the caller checks that
  // range first. A year divisible by 100 is a leap year only when divisible by 400: 2000 is, 1900
  // is not.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view s) {
  // full-date "T" partial-time time-offset
  int year, month, day, hour, minute, second;
  // The size test comes after the first four digits but before s[4] is read, so every fixed index
  // up to 18 is in range.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) ||
      s[7] != '-' || !digits(s, 8, 2, day))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  if (s[10] != 'T' && s[10] != 't') return false;
  if (!digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' ||
      !digits(s, 17, 2, second))
    return false;
  // 60 allows a leap second.
  if (hour > 23 || minute > 59 || second > 60) return false;
  size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    size_t start = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    // A dot must be followed by at least one digit.
    if (pos == start) return false;
  }
  if (pos >= s.size()) return false;
  if (s[pos] == 'Z' || s[pos] == 'z') return pos + 1 == s.size();
  if (s[pos] != '+' && s[pos] != '-') return false;
  int oh, om;
  if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
      !digits(s, pos + 4, 2, om))
    return false;
  // With no fraction the offset starts at index 19 and takes six characters, so the whole text
  // must be 25 long.
  return oh <= 23 && om <= 59 && pos + 6 == s.size();
}

}  // namespace vt
