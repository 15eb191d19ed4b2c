// Pure naming rules: where the bundle is, what the previous version is called,
// which link targets stay inside, how sh text is quoted.

#include <gtest/gtest.h>

#include <string>

#include "install/admin_script.h"
#include "install/bundle_path.h"
#include "install/link_target.h"
#include "install/previous_version.h"

namespace vt {
namespace {

TEST(BundlePath, OnlyAContentsMacosFolderMakesABundle) {
  struct Case {
    const char* folder;
    const char* bundle;  // "" for none
  } cases[] = {
      {"/Applications/Vantorel.app/Contents/MacOS", "/Applications/Vantorel.app"},
      {"/opt/X/Contents/MacOS", "/opt/X"},
      {"/work/build", ""},
      {"/", ""},
      // Names that only contain the words make no bundle, and no ancestor is taken.
      {"/home/u/Contents/MacOS-tools", ""},
      {"/home/u/MyContents/MacOS", ""},
      {"/x/Contents/MacOS/sub", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bundle_of_macos_folder(c.folder).value_or(""), c.bundle) << c.folder;
}

TEST(BundlePath, MacosFolderNeedsABundleAbove) {
  EXPECT_EQ(bundle_of_macos_folder("/a/B.app/Contents/MacOS/").value_or("-"), "/a/B.app");
  EXPECT_EQ(bundle_of_macos_folder("B.app/Contents/MacOS").value_or("-"), "B.app");
  EXPECT_FALSE(bundle_of_macos_folder("Contents/MacOS").has_value());
  EXPECT_FALSE(bundle_of_macos_folder("/a/B.app/Content/MacOS").has_value());
  EXPECT_FALSE(bundle_of_macos_folder("/a/B.app/Contents/macos").has_value());
}

TEST(PreviousVersion, Name) {
  EXPECT_EQ(previous_version_name("Vantorel.app"), "Vantorel (previous version).app");
  EXPECT_EQ(previous_version_name("My.Tool.app"), "My.Tool (previous version).app");
  EXPECT_EQ(previous_version_name("build"), "build (previous version)");
  EXPECT_EQ(previous_version_name(".hidden"), ".hidden (previous version)");
}

TEST(LinkTarget, StaysInside) {
  struct Case {
    std::size_t depth;
    const char* target;
    bool inside;
  } cases[] = {
      {0, "Contents", true},
      {2, "vantorel", true},
      {2, "../../Contents/Info.plist", true},
      {2, "./../Resources/./icon.png", true},
      {1, "Versions/Current/Framework", true},
      {2, "../../..", false},
      {0, "..", false},
      {0, "/etc/passwd", false},
      {3, "", false},
      // ".." after a name could climb from wherever that name (a link) leads.
      {3, "a/../b", false},
      {3, "link/../../x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(link_stays_inside(c.depth, c.target), c.inside) << c.depth << " " << c.target;
}

TEST(ShQuote, Quotes) {
  EXPECT_EQ(sh_quote("/a b/c"), "'/a b/c'");
  EXPECT_EQ(sh_quote("it's"), "'it'\\''s'");
  EXPECT_EQ(sh_quote(""), "''");
  EXPECT_EQ(sh_quote("$(x) `y` \"z\" \\"), "'$(x) `y` \"z\" \\'");
}

}  // namespace
}  // namespace vt
