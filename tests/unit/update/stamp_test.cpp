/*
 * Tests the last-update-check stamp: parsing its text into seconds since 1970, deciding from it
 * and a given clock whether a check is due, and writing it. The parser accepts ASCII digits with
 * an optional plus and surrounding white space, and yields zero for anything else. Other tables
 * pin down the 72000 s interval boundary, stamps in the future and clocks before 1970. The rest
 * cover the created file's mode, and paths that are missing, unwritable, a FIFO or a directory.
 */
#include "update/stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include "unit/update/test_support.h"

namespace vt {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::hours;
using std::chrono::seconds;

// A fixed time so no case depends on the real clock.
constexpr std::uint64_t kStamp = 1'700'000'000;
Clock::time_point at(std::int64_t unix_secs) { return Clock::time_point(seconds(unix_secs)); }

// Invalid text yields 0. The largest 64-bit value parses, and one more overflows to 0. No-break
// and ideographic spaces are trimmed like ASCII blanks, but full-width digits are rejected and
// leading zeros are fine.
TEST(Stamp, ParseRules) {
  struct Case {
    std::string text;
    std::uint64_t want;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"-5", 0},
      {"1.5", 0},
      {"+", 0},
      {"++42", 0},
      {"4 2", 0},
      {"123456789012345678901", 0},  // 21 digits
      {"18446744073709551616", 0},   // one above the 64-bit range
      {"18446744073709551615", 18446744073709551615u},
      {"42", 42},
      {" 42\n", 42},
      {"+42", 42},
      {"\t+42 \r\n", 42},
      {"\xC2\xA0"
       "42\xE3\x80\x80",
       42},  // no-break space, ideographic space
      {"0042", 42},
      {"\xEF\xBC\x94\xEF\xBC\x92", 0},  // full-width digits are not ASCII digits
  };
  for (const auto& c : cases) EXPECT_EQ(parse_stamp(c.text), c.want) << "\"" << c.text << "\"";
}

TEST(Stamp, CheckIsDueByStampAndClock) {
  // 72000 s, as the case names show. A check is due once now minus the stamp reaches it: a stamp
  // of kStamp is not due at kStamp+71999 and is due at kStamp+72000.
  const std::int64_t interval = kUpdateCheckInterval.count();
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no stamp file
    std::int64_t now;
    bool want;
  } cases[] = {
      {"absent", std::nullopt, kStamp, true},
      {"empty", "", kStamp, true},
      {"letters", "soon", kStamp, true},
      {"negative", "-5", kStamp, true},
      {"fraction", "1.5", kStamp, true},
      {"21 digits", "123456789012345678901", kStamp, true},
      {"not UTF-8",
       "\xff"
       "1700000000",
       kStamp, true},
      {"blanks and line end", " 1700000000\n", kStamp + interval - 1, false},
      {"leading plus", "+1700000000", kStamp + interval - 1, false},
      {"exactly 72000 s old", "1700000000", kStamp + interval, true},
      {"71999 s old", "1700000000", kStamp + interval - 1, false},
      {"one hour in the future, now", "1700003600", kStamp, false},
      {"one hour in the future, 20 h later", "1700003600", kStamp + interval, false},
      {"one hour in the future, 21 h later", "1700003600", kStamp + 3600 + interval, true},
      {"exactly 20 h in the future", "1700072000", kStamp, false},
      {"more than 20 h in the future: as no stamp", "1700072001", kStamp, true},
      {"years in the future", "1900000000", kStamp, true},
      {"largest value", "18446744073709551615", kStamp, true},
  };
  // A stamp up to one interval ahead of now still counts and delays the check until stamp plus
  // interval. For 1700003600 that is kStamp+3600+72000. A stamp further ahead, from 1700072001 on,
  // is treated as absent.
  for (const auto& c : cases) {
    test::TempDir dir;
    if (c.content) test::write_file(dir / "last-update-check", *c.content);
    EXPECT_EQ(check_is_due(dir.path(), at(c.now)), c.want) << c.name;
  }
}

// An unknown folder, or a clock even 1 ms before 1970, skips the check rather than treating it as
// due.
TEST(Stamp, UnknownFolderOrClockBeforeEpochSkipsTheCheck) {
  EXPECT_FALSE(check_is_due(Expected<std::string>::failure("unknown path"), at(kStamp)));
  test::TempDir dir;  // no stamp: due at any sane time
  EXPECT_TRUE(check_is_due(dir.path(), at(kStamp)));
  EXPECT_FALSE(check_is_due(dir.path(), at(-1)));
  EXPECT_FALSE(check_is_due(dir.path(), Clock::time_point(std::chrono::milliseconds(-1))));
}

// Only whole seconds are written, so the 999 ms are dropped. The longer old content is replaced
// entirely, not overwritten in place.
TEST(Stamp, RememberWritesDigitsOnlyAndTruncates) {
  test::TempDir dir;
  test::write_file(dir / "last-update-check", "99999999999999 and a long tail\n");
  remember_check(dir.path(), at(kStamp) + std::chrono::milliseconds(999));
  EXPECT_EQ(test::read_file(dir / "last-update-check"), "1700000000");
  EXPECT_FALSE(check_is_due(dir.path(), at(kStamp + kUpdateCheckInterval.count() - 1)));
  EXPECT_TRUE(check_is_due(dir.path(), at(kStamp + kUpdateCheckInterval.count())));

  remember_check(dir.path(), at(0));
  EXPECT_EQ(test::read_file(dir / "last-update-check"), "0");
  // A clock before 1970 is written as "0" rather than a negative number.
  remember_check(dir.path(), at(-3600));  // clock before 1970
  EXPECT_EQ(test::read_file(dir / "last-update-check"), "0");
}

TEST(Stamp, RememberCreatesWithModeLessUmaskAndNeverTheFolder) {
  test::TempDir dir;
  // With umask 027 a file created as 0666 ends up 0640; the old mask is restored before any
  // assertion can return.
  mode_t old = ::umask(027);
  remember_check(dir.path(), at(kStamp));
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "last-update-check").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  std::string missing = dir / "not-yet";
  // A missing folder is not created.
  remember_check(missing, at(kStamp));  // dropped silently
  EXPECT_NE(::stat(missing.c_str(), &st), 0);
  remember_check(Expected<std::string>::failure("unknown path"), at(kStamp));  // no crash

  // A stamp that cannot be written: the error is dropped and the old stamp stays.
  test::write_file(dir / "last-update-check", "5");
  ::chmod((dir / "last-update-check").c_str(), 0444);
  // Root ignores the read-only mode, so the unwritable case is only checked for other users.
  if (::geteuid() != 0) {
    remember_check(dir.path(), at(kStamp));
    EXPECT_EQ(test::read_file(dir / "last-update-check"), "5");
  }
}

TEST(Stamp, SomethingOtherThanAFileNeverStallsOrCounts) {
  test::TempDir dir;
  // A FIFO without a writer would block a plain read. Here it must read as no stamp, and a write
  // with no reader must return instead of waiting.
  ASSERT_EQ(::mkfifo((dir / "last-update-check").c_str(), 0600), 0);
  EXPECT_TRUE(check_is_due(dir.path(), at(kStamp)));  // read as no stamp
  remember_check(dir.path(), at(kStamp));             // no reader: dropped, not blocked
  test::TempDir dir2;
  // A directory in the stamp's place also counts as no stamp, and writing over it must not fail
  // the test.
  ASSERT_EQ(::mkdir((dir2 / "last-update-check").c_str(), 0700), 0);
  EXPECT_TRUE(check_is_due(dir2.path(), at(kStamp)));
  remember_check(dir2.path(), at(kStamp));
}

}  // namespace
}  // namespace vt
