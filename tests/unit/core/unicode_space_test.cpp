#include "core/unicode_space.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

TEST(TrimUnicodeSpace, RemovesWhiteSpaceAtBothEndsOnly) {
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {"  a  b  ", "a  b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\xC2\x85x\xC2\xA0", "x"},                      // U+0085, U+00A0
      {"\xE1\x9A\x80\xE2\x80\x80x\xE2\x80\x8A", "x"},  // U+1680, U+2000, U+200A
      {"\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80x", "x"},
      {"\xE3\x80\x80", ""},
      {"\xC2\xA9", "\xC2\xA9"},            // "©" shares the lead byte of U+00A0
      {"\xE2\x80\x8B", "\xE2\x80\x8B"},    // zero-width space is no White_Space
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // nor is the byte order mark
      {"\xC0\xA0x", "\xC0\xA0x"},          // an overlong space stays
      {"\xE0\x82\x85x", "\xE0\x82\x85x"},  // an overlong U+0085 stays
      {"x\xA0", "x\xA0"},                  // a lone continuation byte stays
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace vt
