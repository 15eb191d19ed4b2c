/*
 * Verifies minisign signatures over an archive, using keys and signatures made by the real
 * minisign command. A suite-wide fixture makes two key pairs once. The tests cover tampered data,
 * swapped keys and tampered trusted comments, then the rule tying the trusted comment's version
 * field to the release. They end with a list of malformed signatures and keys that must each give
 * a non-empty error. Prehashed and legacy signatures, and the in-memory and file-reading entry
 * points, are run against the same cases.
 */
#include "update/signature.h"

#include <gtest/gtest.h>

#include "unit/update/minisign_fixture.h"

namespace vt {
namespace {

class Signature : public ::testing::Test {
 protected:
  // Key generation runs an external program, so it happens once per suite. The heap-held fixture
  // is shared by all tests and deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    ms_ = new test::Minisign();
    key_a_ = ms_->make_key("a");
    key_b_ = ms_->make_key("b");
  }
  static void TearDownTestSuite() { delete ms_; }
  static inline test::Minisign* ms_ = nullptr;
  static inline std::string key_a_, key_b_;
};

// The explicit length of 16 keeps the bytes after the embedded NUL. The 200000 filler bytes make
// the file-reading path read more than a trivial amount.
const std::string kArchive =
    std::string("\x1f\x8b\x08\x00 an archive\n", 16) + std::string(200000, 'z');

// Toggles the low bit of the middle byte, keeping the size, so only the content check can catch
// it.
std::string flipped(std::string s) {
  s[s.size() / 2] ^= 0x01;
  return s;
}

TEST_F(Signature, ArchivesKeysAndComments) {
  for (bool legacy : {false, true}) {
    const std::string good = ms_->sign("a", kArchive, "version:0.2.1", legacy);
    // The second line of the signature file starts with the algorithm: "ED" prehashed, "Ed" legacy.
    std::string sig_text = test::unbase64(good);
    // Skips the untrusted comment line. The next line is the base64 signature blob, whose first
    // two decoded bytes name the algorithm.
    std::string sig_line = sig_text.substr(sig_text.find('\n') + 1);
    ASSERT_EQ(test::unbase64(sig_line.substr(0, sig_line.find('\n'))).substr(0, 2),
              legacy ? "Ed" : "ED");
    const std::string by_b = ms_->sign("b", kArchive, "version:0.2.1", legacy);
    const std::string other_bytes = ms_->sign("a", "other bytes", "version:0.2.1", legacy);
    // This trusted comment has no version field, so in the table it is accepted even against
    // release 0.2.2.
    const std::string plain =
        ms_->sign("a", kArchive, "timestamp:1765000000\tfile:app.tar.gz", legacy);
    struct Case {
      const char* name;
      std::string data, sig, release, key;
      const char* error;  // nullptr: accepted
    } cases[] = {
        {"good archive", kArchive, good, "0.2.1", key_a_, nullptr},
        {"one flipped byte", flipped(kArchive), good, "0.2.1", key_a_, "does not match"},
        {"truncated archive", kArchive.substr(1), good, "0.2.1", key_a_, "does not match"},
        {"another key's signature", kArchive, by_b, "0.2.1", key_a_, "another key"},
        {"checked with another key", kArchive, good, "0.2.1", key_b_, "another key"},
        {"signature over other bytes", kArchive, other_bytes, "0.2.1", key_a_, "does not match"},
        {"tampered trusted comment", kArchive, test::with_trusted_comment(good, "version:0.2.2"),
         "0.2.2", key_a_, "trusted comment"},
        {"version field names another release", kArchive, good, "0.2.2", key_a_,
         "names version 0.2.1"},
        {"no version field", kArchive, plain, "0.2.2", key_a_, nullptr},
    };
    // One folder for all cases; the archive file is rewritten per case before both paths read it.
    test::TempDir dir;
    for (const auto& c : cases) {
      // The archive in memory and the same archive in a file, read piece by piece.
      test::write_file(dir / "archive", c.data);
      for (bool from_file : {false, true}) {
        auto r = from_file ? verify_signature_file(dir / "archive", c.sig, c.release, c.key)
                           : verify_signature(c.data, c.sig, c.release, c.key);
        std::string label = std::string(c.name) + (legacy ? " (legacy" : " (prehashed") +
                            (from_file ? ", file)" : ")");
        // A null expected error means the case must verify; otherwise the error text must contain
        // the fragment.
        if (c.error == nullptr) {
          EXPECT_TRUE(r.ok()) << label << ": " << r.error();
        } else {
          ASSERT_FALSE(r.ok()) << label;
          EXPECT_NE(r.error().find(c.error), std::string::npos) << label << ": " << r.error();
        }
      }
    }
  }
}

// A field is a tab-separated piece starting exactly with "version:", and the first such field
// decides. Build metadata is compared, not ignored. A leading "v" in the comment value is
// tolerated. An empty value never matches. Text after a space stays in the same field, so the last
// case has no version field and is accepted.
TEST_F(Signature, VersionBindingRules) {
  struct Case {
    const char* comment;
    const char* release;
    bool ok;
  } cases[] = {
      {"version:0.2.1", "0.2.1", true},
      {"version:0.2.1", "0.2.2", false},
      {"version:v0.2.1", "0.2.1", true},
      {"version:vv0.2.1", "v0.2.1", true},
      {"version:0.2.1+b1", "0.2.1", false},
      {"version:0.2.1-rc.1", "0.2.1-rc.1", true},
      {"version:nightly", "nightly", true},
      {"version:nightly", "0.2.1", false},
      {"version:", "0.2.1", false},
      {"timestamp:1\tversion:0.2.1\tfile:a", "0.2.1", true},
      {"xversion:0.2.2\tversion:0.2.1", "0.2.1", true},
      {"version:0.2.1\tversion:0.2.2", "0.2.1", true},
      {"version:0.2.1\tversion:0.2.2", "0.2.2", false},
      {"file:a version:0.2.2", "0.2.1", true},  // no field begins with "version:"
  };
  for (const auto& c : cases) {
    // Every case signs afresh with minisign, so the comment is the only thing that differs.
    auto r = verify_signature(kArchive, ms_->sign("a", kArchive, c.comment), c.release, key_a_);
    EXPECT_EQ(r.ok(), c.ok) << c.comment << " vs " << c.release << (r.ok() ? "" : ": " + r.error());
  }
}

TEST_F(Signature, HostileInputIsAnError) {
  const std::string good = ms_->sign("a", kArchive, "version:0.2.1");
  const std::string text = test::unbase64(good);
  const std::string key_text = test::unbase64(key_a_);
  auto replace_line = [](std::string t, int index, const std::string& line) {
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = t.find('\n', start) + 1;
    t.replace(start, t.find('\n', start) - start, line);
    return t;
  };
  struct Case {
    const char* name;
    std::string sig, key;
  } cases[] = {
      {"signature not base64", "***not base64***", key_a_},
      {"signature base64 without padding", good.substr(0, good.find('=')), key_a_},
      {"signature base64 with a line end", good + "\n", key_a_},
      {"key not base64", good, "%%%%"},
      {"empty signature", "", key_a_},
      {"empty key", good, ""},
      {"signature line of 10 KB",
       test::base64(replace_line(text, 1, test::base64(std::string(10240, 'E')))), key_a_},
      {"global signature line of 10 KB",
       test::base64(replace_line(text, 3, std::string(10240, 'A'))), key_a_},
      {"signature line not base64", test::base64(replace_line(text, 1, "!!!!")), key_a_},
      {"unknown algorithm",
       test::base64(replace_line(text, 1, test::base64("XX" + std::string(72, 'a')))), key_a_},
      {"signature file not UTF-8", test::base64("untrusted comment: \xff\xfe\n" + text), key_a_},
      {"only two lines", test::base64(text.substr(0, text.find("trusted comment: version"))),
       key_a_},
      {"no untrusted comment", test::base64(replace_line(text, 0, "hello")), key_a_},
      {"key file is a signature file", good, good},
      {"key line too short", good, test::base64(replace_line(key_text, 1, test::base64("Ed1234")))},
      {"key of another algorithm", good,
       test::base64(replace_line(key_text, 1, test::base64("XY" + std::string(40, 'k'))))},
      {"whole signature of 1 MB", test::base64(std::string(1 << 20, 'x')), key_a_},
  };
  for (const auto& c : cases) {
    auto r = verify_signature(kArchive, c.sig, "0.2.1", c.key);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_FALSE(r.error().empty()) << c.name;
  }
  // The unaltered signature still verifies, so each failure above comes from its own alteration.
  EXPECT_TRUE(verify_signature(kArchive, good, "0.2.1", key_a_).ok());
}

}  // namespace
}  // namespace vt
