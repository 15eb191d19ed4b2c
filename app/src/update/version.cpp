/*
 * Parses, prints and orders semantic versions. parse_semver splits off the build metadata at the
 * first "+" and then the pre-release at the first "-" of what is left. It then requires exactly
 * three numeric core parts with no leading zeros. compare_versions orders the core numbers first,
 * then the pre-release identifiers, then the build identifiers, using the same identifier
 * comparison for both lists.
 */
#include "update/version.h"

#include <charconv>

namespace vt {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// "0" passes and "01" fails; a value above 2^64-1, such as "18446744073709551616", fails in
// from_chars and is reported as too large.
Expected<std::uint64_t> parse_number(std::string_view s, std::string_view what) {
  if (!all_digits(s)) return Unexpected(std::string(what) + " is not a number");
  if (s.size() > 1 && s[0] == '0') return Unexpected(std::string(what) + " has a leading zero");
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size())
    return Unexpected(std::string(what) + " is too large");
  return n;
}

/// Splits dot-separated identifiers; numeric ones may not have leading zeros
/// unless `leading_zeros_ok` (build metadata).
Expected<std::vector<std::string>> parse_identifiers(std::string_view s, std::string_view what,
                                                     bool leading_zeros_ok) {
  std::vector<std::string> out;
  // An empty text, a leading or trailing dot, or two dots in a row yield an empty identifier and
  // fail; "rc..1" is one such case.
  for (;;) {
    auto dot = s.find('.');
    std::string_view id = s.substr(0, dot);
    if (!identifier_chars(id))
      return Unexpected(std::string(what) + " has an empty or invalid identifier");
    // Build metadata passes true here, so an identifier like "007" is kept there but rejected in a
    // pre-release.
    if (!leading_zeros_ok && all_digits(id) && id.size() > 1 && id[0] == '0')
      return Unexpected(std::string(what) + " has a numeric identifier with a leading zero");
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return out;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool an = all_digits(a), bn = all_digits(b);
  // Leading zeros are stripped, so the build identifiers "007" and "7" compare equal; "10" beats
  // "9" by its length alone.
  if (an && bn) {
    // Numeric identifiers may exceed 64 bits; without leading zeros the longer
    // one is larger.
    std::string_view x = a, y = b;
    while (x.size() > 1 && x[0] == '0') x.remove_prefix(1);
    while (y.size() > 1 && y[0] == '0') y.remove_prefix(1);
    if (x.size() != y.size()) return x.size() <=> y.size();
    return x.compare(y) <=> 0;
  }
  // Numeric identifiers rank below alphanumeric ones, so "1" < "alpha".
  if (an) return std::strong_ordering::less;
  if (bn) return std::strong_ordering::greater;
  // Plain byte order, so "Beta" < "alpha".
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier_lists(const std::vector<std::string>& a,
                                              const std::vector<std::string>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  // When one list is a prefix of the other, the shorter ranks lower: "alpha" < "alpha.1".
  return a.size() <=> b.size();
}

}  // namespace

Expected<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  // "+" is split first so that hyphens inside build metadata stay there. For "1.0.0-rc-1+b.2" the
  // build is "b.2", and the first "-" of "1.0.0-rc-1" gives the pre-release "rc-1".
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(rest.substr(plus + 1), "build metadata", true);
    if (!build) return Unexpected(build.error());
    v.build = std::move(*build);
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre = parse_identifiers(rest.substr(dash + 1), "pre-release", false);
    if (!pre) return Unexpected(pre.error());
    v.pre_release = std::move(*pre);
    rest = rest.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  const char* names[] = {"major version", "minor version", "patch version"};
  for (int i = 0; i < 3; ++i) {
    auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos))
      return Unexpected("\"" + std::string(text) + "\" is not MAJOR.MINOR.PATCH");
    auto n = parse_number(rest.substr(0, dot), names[i]);
    if (!n) return Unexpected("\"" + std::string(text) + "\": " + n.error());
    *parts[i] = *n;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view();
  }
  return v;
}

// Only lowercase "v" is removed, so "vv1.0" gives "1.0" while "V1.0" is unchanged.
std::string_view strip_leading_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

std::string to_string(const SemVer& v) {
  std::string s =
      std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  for (size_t i = 0; i < v.pre_release.size(); ++i) s += (i == 0 ? "-" : ".") + v.pre_release[i];
  for (size_t i = 0; i < v.build.size(); ++i) s += (i == 0 ? "+" : ".") + v.build[i];
  return s;
}

std::strong_ordering compare_versions(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A release ranks above its own pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (auto c = compare_identifier_lists(a.pre_release, b.pre_release); c != 0) return c;
  // With equal pre-releases, 1.0.0 < 1.0.0+b1. Two versions tie only when their build lists also
  // compare equal.
  if (a.build.empty() != b.build.empty())
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  return compare_identifier_lists(a.build, b.build);
}

}  // namespace vt
