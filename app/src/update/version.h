#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace vt {

/// A semantic version (SemVer 2.0.0) split into its parts.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  ///< dot-separated identifiers after "-"
  std::vector<std::string> build;        ///< dot-separated identifiers after "+"
  bool operator==(const SemVer&) const = default;
};

/// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]" strictly; the error says what is wrong.
Expected<SemVer> parse_semver(std::string_view text);

/// The text without its leading "v" characters (any number of them).
std::string_view strip_leading_v(std::string_view text);

/// The canonical text: "1.2.3", then "-" and the pre-release, then "+" and the build.
std::string to_string(const SemVer& v);

/// Precedence first; when that ties, no build metadata ranks below some, and two
/// build texts compare identifier by identifier like pre-release identifiers.
std::strong_ordering compare_versions(const SemVer& a, const SemVer& b);

}  // namespace vt
