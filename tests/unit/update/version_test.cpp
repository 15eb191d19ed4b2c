/*
 * Tests version parsing, leading-"v" stripping, comparison and canonical printing. The cases
 * compare announced versions against a running 0.2.0, check a list of strings the parser must
 * reject, and check an ascending chain of versions. In this ordering build metadata counts, so
 * 1.0.0 < 1.0.0+1.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Records a parse failure with the parser's message and returns a default SemVer, so the calling
// test keeps going.
SemVer v(std::string_view text) {
  auto r = parse_semver(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error());
  return r.ok() ? *r : SemVer{};
}

// "vv0.3.0" shows that every leading "v" is stripped. "0.2.0-rc.1" is not newer because a
// pre-release ranks below its release.
TEST(Version, AnnouncedAgainstRunningVersion) {
  struct Case {
    const char* announced;
    bool valid;
    bool newer;
    const char* canonical;
  } cases[] = {
      {"v0.2.1", true, true, "0.2.1"},
      {"0.2.0", true, false, "0.2.0"},
      {"0.2.0+1", true, true, "0.2.0+1"},  // build metadata ranks above none
      {"0.2.1-beta", true, true, "0.2.1-beta"},
      {"0.2.0-rc.1", true, false, "0.2.0-rc.1"},
      {"vv0.3.0", true, true, "0.3.0"},
      {"0.1.9", true, false, "0.1.9"},
      {"01.2.3", false, false, ""},
  };
  SemVer running = v("0.2.0");
  for (const auto& c : cases) {
    auto parsed = parse_semver(strip_leading_v(c.announced));
    // ASSERT stops on a validity mismatch, so *parsed is never dereferenced after a failed parse.
    ASSERT_EQ(parsed.ok(), c.valid) << c.announced;
    if (!c.valid) continue;
    EXPECT_EQ(compare_versions(*parsed, running) > 0, c.newer) << c.announced;
    EXPECT_EQ(to_string(*parsed), c.canonical);
  }
}

// Rejected inputs: wrong part counts, an empty pre-release or build, leading zeros in numeric
// parts, "_", surrounding spaces, an uppercase "V", a second "+", and a major of 2^64, one past
// the 64-bit limit.
TEST(Version, RejectsWhatSemVerForbids) {
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b",
                           "a.b.c", "1.02.3", "1.2.03", "1.2.3-a_b", " 1.2.3", "1.2.3 ", "-1.2.3",
                           "18446744073709551616.0.0", "V1.2.3", "1.2.3+a+b"}) {
    auto r = parse_semver(text);
    EXPECT_FALSE(r.ok()) << "accepted \"" << text << "\"";
    if (!r.ok()) {
      EXPECT_FALSE(r.error().empty());
    }
  }
  // Build metadata may have leading zeros; the largest numbers fit.
  EXPECT_TRUE(parse_semver("1.2.3+001").ok());
  // The major here is 2^64−1, the largest value that fits in 64 bits.
  EXPECT_TRUE(parse_semver("18446744073709551615.0.0-x-y.0+b-c.1").ok());
}

TEST(Version, PrecedenceChainThenBuildMetadata) {
  const char* ascending[] = {"1.0.0-alpha",
                             "1.0.0-alpha.1",
                             "1.0.0-alpha.beta",
                             "1.0.0-beta",
                             "1.0.0-beta.2",
                             "1.0.0-beta.11",
                             "1.0.0-rc.1",
                             "1.0.0",
                             "1.0.0+1",
                             "1.0.0+2",
                             "1.0.0+10",
                             "1.0.0+a",
                             "1.0.1-0",
                             "1.1.0",
                             "2.0.0-99999999999999999999999",
                             "2.0.0-100000000000000000000000"};
  // Each adjacent pair is checked in both directions, plus self-equality. The chain shows that
  // numeric identifiers compare by value (beta.2 < beta.11) and sort before alphanumeric ones
  // (alpha.1 < alpha.beta). Pre-release numbers too long for 64 bits still compare by value.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    SemVer a = v(ascending[i]), b = v(ascending[i + 1]);
    EXPECT_TRUE(compare_versions(a, b) < 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare_versions(b, a) > 0) << ascending[i + 1] << " > " << ascending[i];
    EXPECT_TRUE(compare_versions(a, a) == 0) << ascending[i];
  }
}

}  // namespace
}  // namespace vt
