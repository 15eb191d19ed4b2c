/*
 * Checks InvokeKey. generate must give 64 lowercase hex characters, and two calls must give
 * different keys. matches must accept only the exact text, refusing prefixes, extensions, a case
 * change, one changed character and the empty string.
 */
#include "commands/invoke_key.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vt {
namespace {

TEST(InvokeKey, GeneratedKeysAreLongHexAndDiffer) {
  auto a = InvokeKey::generate();
  auto b = InvokeKey::generate();
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(a->text().size(), 64u);
  EXPECT_TRUE(std::all_of(a->text().begin(), a->text().end(),
                          [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }));
  EXPECT_NE(a->text(), b->text());
}

TEST(InvokeKey, MatchesOnlyItsOwnText) {
  InvokeKey key("abc123");
  EXPECT_TRUE(key.matches("abc123"));
  for (const char* other : {"", "abc12", "abc1234", "abc124", "ABC123", "xbc123"})
    EXPECT_FALSE(key.matches(other)) << other;
}

}  // namespace
}  // namespace vt
