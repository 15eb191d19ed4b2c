/*
 * Checks that version_text prints a PackageVersion as major.minor.patch, adds "-" before a
 * prerelease and "+" before build metadata only when each is non-empty, and gives back the same
 * text for a version that parse_package_version read.
 */
#include "shell/app_menu.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::detail {
namespace {

TEST(VersionText, AsTheAboutPanelShowsIt) {
  struct Case {
    PackageVersion version;
    std::string want;
  } cases[] = {
      {{0, 2, 0, "", ""}, "0.2.0"},
      {{10, 0, 31, "", ""}, "10.0.31"},
      {{1, 2, 3, "beta.1", ""}, "1.2.3-beta.1"},
      {{1, 2, 3, "", "build.7"}, "1.2.3+build.7"},
      {{1, 2, 3, "rc.1", "sha.5114f85"}, "1.2.3-rc.1+sha.5114f85"},
      {{18446744073709551615u, 0, 0, "", ""}, "18446744073709551615.0.0"},
  };
  // Each failure is tagged with the expected text. The last case shows that a major number at the
  // top of the unsigned 64-bit range prints in full, with no wrap or truncation.
  for (const auto& c : cases) EXPECT_EQ(version_text(c.version), c.want) << c.want;
}

TEST(VersionText, RoundTripsTheProgramsOwnVersion) {
  auto parsed = parse_package_version("0.2.0");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(version_text(*parsed), "0.2.0");
}

}  // namespace
}  // namespace vt::detail
