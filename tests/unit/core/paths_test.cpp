/*
 * Tests the path helpers: join_path, parent_path, and the lookup of the per-user data folder from
 * environment variables. It also tests io_error_text, which formats an errno value as its
 * description followed by "(os error N)".
 */
#include "core/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/io_error.h"

namespace vt {
namespace {

// An empty folder gives the bare name, and a trailing slash is not doubled.
TEST(JoinPath, Cases) {
  struct Case {
    std::string folder, name, want;
  } cases[] = {
      {"", "node", "node"},
      {"/usr/bin", "node", "/usr/bin/node"},
      {"/usr/bin/", "node", "/usr/bin/node"},
      {"rel", "node", "rel/node"},
      {"/", "node", "/node"},
  };
  for (const auto& c : cases) EXPECT_EQ(join_path(c.folder, c.name), c.want) << c.folder;
}

// A top-level absolute path has "/" as its parent; "/" itself and a bare name have none.
TEST(ParentPath, Cases) {
  EXPECT_EQ(parent_path("/a/b/c"), "/a/b");
  EXPECT_EQ(parent_path("/a"), "/");
  EXPECT_EQ(parent_path("a/b"), "a");
  EXPECT_EQ(parent_path("/"), std::nullopt);
  EXPECT_EQ(parent_path("node"), std::nullopt);
}

// XDG_DATA_HOME is used only when absolute, then HOME plus .local/share; with neither set the
// result is the error "unknown path". The test leaves both variables unset for later tests.
TEST(AppLocalDataDir, XdgThenHomeThenUnknown) {
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(*app_local_data_dir_from_env(), "/x/data/com.quellwick.vantorel");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(*app_local_data_dir_from_env(), "/home/u/.local/share/com.quellwick.vantorel");
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  auto r = app_local_data_dir_from_env();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "unknown path");
}

TEST(IoErrorText, NamesDescriptionAndNumber) {
  EXPECT_EQ(io_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_text(13), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace vt
