/*
 * Checks the text-only path helpers for normalizing, joining, resolving and splitting paths into
 * parts, using input and output tables.
 */
#include "commands/path_text.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

// An empty path becomes ".". A relative path keeps leading ".." segments, while ".." above "/" is
// dropped. Repeated slashes collapse, and a trailing slash survives.
TEST(PathText, Normalize) {
  struct Case {
    const char *in, *want;
  } cases[] = {
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {"a/./b", "a/b"},
      {"a/../b", "b"},
      {"a/..", "."},
      {"../a", "../a"},
      {"../../a/..", "../.."},
      {"/..", "/"},
      {"/a/../../b", "/b"},
      {"/a//b/", "/a/b/"},
      {"./", "./"},
      {"a/b/../../..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_path(c.in), c.want) << c.in;
}

TEST(PathText, JoinAndResolve) {
  EXPECT_EQ(join_paths({}), ".");
  EXPECT_EQ(join_paths({"", ""}), ".");
  EXPECT_EQ(join_paths({"/a", "b", "../c"}), "/a/c");
  // An absolute part after the first is simply appended, so "/b" adds to "a". Resolve, below,
  // restarts at it instead.
  EXPECT_EQ(join_paths({"a", "/b"}), "a/b");
  EXPECT_EQ(resolve_paths({}, "/cwd"), "/cwd");
  // Resolving starts from the given working directory and drops the trailing slash.
  EXPECT_EQ(resolve_paths({"x/"}, "/cwd"), "/cwd/x");
  EXPECT_EQ(resolve_paths({"/a", "b", "/c", "d"}, "/cwd"), "/c/d");
  // Climbing above the root stops at "/".
  EXPECT_EQ(resolve_paths({"..", ".."}, "/cwd"), "/");
  EXPECT_EQ(resolve_paths({"a"}, "/"), "/a");
}

TEST(PathText, Parts) {
  struct Case {
    const char *in, *base, *dir, *ext;
    bool absolute;
  } cases[] = {
      {"/a/b.txt", "b.txt", "/a", ".txt", true},
      {"/a/b/", "b", "/a", "", true},
      {"a", "a", ".", "", false},
      {"/", "", "/", "", true},
      {"", "", ".", "", false},
      {"/a", "a", "/", "", true},
      {"a.tar.gz", "a.tar.gz", ".", ".gz", false},
      {".bashrc", ".bashrc", ".", "", false},
      {"x.", "x.", ".", ".", false},
      {"..", "..", ".", "", false},
      {"//a//b", "b", "//a", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_basename(c.in), c.base) << c.in;
    EXPECT_EQ(path_dirname(c.in), c.dir) << c.in;
    EXPECT_EQ(path_extname(c.in), c.ext) << c.in;
    EXPECT_EQ(path_is_absolute(c.in), c.absolute) << c.in;
  }
}

}  // namespace
}  // namespace vt
