#include "shell/page_statement.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

TEST(JsonStringLiteral, Cases) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"("C:\\dir\\")"},
      {"a/b", R"("a/b")"},  // the solidus stays
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x01\x1f\x0b\x1b", R"("\u0001\u001f\u000b\u001b")"},
      {"\x7f", "\"\x7f\""},  // DEL is not a control character for JSON
      {"gr\xC3\xBC\xC3\x9F \xE2\x98\x85 \xF0\x9F\x98\x80",
       "\"gr\xC3\xBC\xC3\x9F \xE2\x98\x85 \xF0\x9F\x98\x80\""},
      {"</script><b>x</b>", R"("</script><b>x</b>")"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string_literal(c.in), c.want) << c.in;
}

TEST(JsonStringLiteral, EveryControlCharacter) {
  for (int c = 0; c < 0x20; ++c) {
    // std::string(1, c) makes the NUL case a one-byte string rather than an empty one.
    std::string got = json_string_literal(std::string(1, static_cast<char>(c)));
    switch (c) {
      case '\b':
        EXPECT_EQ(got, R"("\b")");
        break;
      case '\f':
        EXPECT_EQ(got, R"("\f")");
        break;
      case '\n':
        EXPECT_EQ(got, R"("\n")");
        break;
      case '\r':
        EXPECT_EQ(got, R"("\r")");
        break;
      case '\t':
        EXPECT_EQ(got, R"("\t")");
        break;
      default: {
        char want[16];
        std::snprintf(want, sizeof want, "\"\\u00%02x\"", c);
        EXPECT_EQ(got, want) << c;
      }
    }
  }
}

// The error case shows that a newline, quotes and a backslash in the message are escaped inside
// the vtFail argument.
TEST(LaunchResultStatement, AddressAndMessage) {
  EXPECT_EQ(launch_result_statement(Expected<std::string>("http://127.0.0.1:5173/")),
            R"(window.location.replace("http://127.0.0.1:5173/");)");
  EXPECT_EQ(launch_result_statement(Unexpected("Node.js was not found.\n\"x\" \\ y")),
            R"(window.vtFail("Node.js was not found.\n\"x\" \\ y");)");
}

}  // namespace
}  // namespace vt
