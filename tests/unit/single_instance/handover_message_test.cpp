/*
 * Checks the hand-over message format and the socket path. The encoder writes the working
 * directory, a NUL pair, then the arguments joined by single NULs, and replaces invalid UTF-8 with
 * replacement characters. The decoder splits at the first NUL pair and then at each single NUL. It
 * treats a message with no pair as an empty directory with one empty argument, and it rejects any
 * invalid UTF-8. utf8_lossy and is_valid_utf8 are checked on the same inputs.
 */
#include "single_instance/handover_message.h"

#include <gtest/gtest.h>

#include "core/identity.h"
#include "core/utf8.h"
#include "single_instance/socket_path.h"

namespace vt {
namespace {

using namespace std::string_literals;

TEST(SocketPath, FromIdentifier) {
  EXPECT_EQ(single_instance_socket_path(kIdentifier), "/tmp/com_quellwick_vantorel_si.sock");
  // Only "." and "-" change; the folder is /tmp whatever TMPDIR says.
  setenv("TMPDIR", "/var/tmp", 1);
  // "." and "-" become "_" while "_" and "~" stay. Resetting TMPDIR afterwards keeps it from
  // reaching later tests.
  EXPECT_EQ(single_instance_socket_path("org.a-b_c~e"), "/tmp/org_a_b_c~e_si.sock");
  unsetenv("TMPDIR");
}

struct EncodeCase {
  const char* name;
  std::string cwd;
  std::vector<std::string> args;
  std::string expected;
};

// Empty arguments survive as adjacent NULs: {"prog", "", " "} after "/w" gives "/w\0\0prog\0\0 ".
// The decoder treats only the first NUL pair as the separator.
TEST(EncodeHandover, Table) {
  const EncodeCase cases[] = {
      {"usual",
       "/home/u",
       {"/usr/bin/vantorel", "--vt-dir", "x"},
       "/home/u\0\0/usr/bin/vantorel\0--vt-dir\0x"s},
      {"empty cwd", "", {"prog"}, "\0\0prog"s},
      {"empty arguments kept", "/w", {"prog", "", " "}, "/w\0\0prog\0\0 "s},
      {"no arguments", "/w", {}, "/w\0\0"s},
      {"invalid UTF-8 replaced",
       "/w\xff",
       {"a\xc3", "\xe2\x82"},
       "/w\xEF\xBF\xBD\0\0a\xEF\xBF\xBD\0\xEF\xBF\xBD"s},
      {"valid UTF-8 unchanged",
       "/h\xC3\xA9",
       {"\xF0\x9F\x98\x80"},
       "/h\xC3\xA9\0\0\xF0\x9F\x98\x80"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode_handover(c.cwd, c.args), c.expected) << c.name;
  }
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string cwd;
  std::vector<std::string> args;
};

// An empty tail always decodes to one empty argument, so the "no arguments" encoding "/w\0\0"
// comes back as {""}, not {}.
TEST(DecodeHandover, Table) {
  const DecodeCase cases[] = {
      {"usual", "/home/u\0\0a\0b"s, "/home/u", {"a", "b"}},
      {"empty cwd", "\0\0prog"s, "", {"prog"}},
      {"no NUL pair", "no pair here", "", {""}},
      {"single NUL is no pair", "a\0b"s, "", {""}},
      {"empty message", "", "", {""}},
      {"nothing after the pair", "/w\0\0"s, "/w", {""}},
      {"empty argument in the middle", "/w\0\0a\0\0b"s, "/w", {"a", "", "b"}},
      {"empty first argument", "/w\0\0\0a"s, "/w", {"", "a"}},
      {"three NULs", "/w\0\0\0"s, "/w", {"", ""}},
      {"only NULs", "\0\0\0"s, "", {"", ""}},
      {"UTF-8 kept", "/h\xC3\xA9\0\0\xE2\x82\xAC"s, "/h\xC3\xA9", {"\xE2\x82\xAC"}},
  };
  for (const auto& c : cases) {
    const auto h = decode_handover(c.bytes);
    ASSERT_TRUE(h.has_value()) << c.name;
    EXPECT_EQ(h->cwd, c.cwd) << c.name;
    EXPECT_EQ(h->args, c.args) << c.name;
  }
}

// Decoding refuses these inputs outright instead of replacing bytes as encoding does.
TEST(DecodeHandover, InvalidUtf8IsDropped) {
  const std::string bad[] = {
      "\xff\0\0a"s,               // invalid byte in the cwd
      "/w\0\0a\xc3"s,             // truncated sequence at the end
      "/w\0\0\xed\xa0\x80"s,      // surrogate
      "/w\0\0\xc0\xaf"s,          // overlong "/"
      "/w\0\0\xf4\x90\x80\x80"s,  // above U+10FFFF
  };
  for (const auto& b : bad) EXPECT_FALSE(decode_handover(b).has_value()) << b;
}

// The round trip holds here because the argument list is non-empty, even with empty arguments at
// both ends.
TEST(DecodeHandover, RoundTripOfEncode) {
  const std::vector<std::string> args = {"/opt/Vantorel", "", "--vt-dir", "/a b/c", ""};
  const auto h = decode_handover(encode_handover("/home/u", args));
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->cwd, "/home/u");
  EXPECT_EQ(h->args, args);
}

// One replacement character stands for each maximal ill-formed part. "\xE2\x82" is a valid start
// missing its tail, so it becomes one. E0 may only be followed by A0 to BF, so "\xE0\x80" becomes
// two.
TEST(Utf8Text, ReplacesEachMaximalIllFormedPart) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc"},
      {"a\x80z", "a\xEF\xBF\xBDz"},
      // A valid lead with a missing tail is one replacement.
      {"\xE2\x82z", "\xEF\xBF\xBDz"},
      // An overlong lead pair is two: E0 cannot be followed by 80.
      {"\xE0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(utf8_lossy(in), out);
    // In these cases, is_valid_utf8 is true exactly when utf8_lossy leaves its input unchanged.
    EXPECT_EQ(is_valid_utf8(in), in == out);
  }
}

}  // namespace
}  // namespace vt
