// Unpacking real tar.gz archives into a real folder: layout, modes, links, and
// every kind of entry that must be refused.

#include "install/safe_unpack.h"

#include <gtest/gtest.h>

#include "install_test_support.h"

namespace vt {
namespace {

using test::dir;
using test::Entry;
using test::file;
using test::make_archive;
using test::symlink;

// The archive's one top folder is dropped whatever its name, "." components are ignored, and
// set-user-id and sticky bits are cleared while the other permission bits stay.
TEST(SafeUnpack, DropsTheTopFolderAndKeepsPermissionBits) {
  test::TempDir t;
  auto bytes = make_archive({
      dir("Other.app/"),
      file("Other.app/Contents/MacOS/vantorel", "program", 04755),  // set-user-id dropped
      file("Other.app/Contents/Info.plist", "plist", 0640),
      file("Other.app/Contents/Resources/sticky", "s", 01666),
      symlink("Other.app/Contents/MacOS/current", "vantorel"),
      symlink("Other.app/Contents/Res", "Resources"),
      file("./Other.app/./Contents/Resources/dotted", "d"),
  });
  // The target folder itself receives Contents; no bundle folder is made inside it.
  auto r = unpack_bundle_archive(bytes, t.path());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(test::read_file(t / "Contents/MacOS/vantorel"), "program");
  EXPECT_EQ(test::mode_of(t / "Contents/MacOS/vantorel"), 0755u);
  EXPECT_EQ(test::mode_of(t / "Contents/Info.plist"), 0640u);
  EXPECT_EQ(test::mode_of(t / "Contents/Resources/sticky"), 0666u);
  // Reading through the link reaches the program's content, and the folder link keeps its relative
  // target exactly as written.
  EXPECT_EQ(test::read_file(t / "Contents/MacOS/current"), "program");
  EXPECT_EQ(test::read_file(t / "Contents/Resources/dotted"), "d");
  EXPECT_EQ(std::filesystem::read_symlink(t / "Contents/Res").string(), "Resources");
  EXPECT_FALSE(test::exists(t / "Other.app"));
  // Owners are not taken from the archive (it says 4242).
  struct stat st {};
  // The unpacked file belongs to the effective user running the unpack.
  ASSERT_EQ(::stat((t / "Contents/Info.plist").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// Entries are applied in order: a later file at the same path overwrites, and a file at a link's
// path replaces the link itself, so writing never follows a link the archive made.
TEST(SafeUnpack, LaterEntryReplacesAnEarlierFileOrLink) {
  test::TempDir t;
  auto bytes = make_archive({
      file("B.app/Contents/a", "first"),
      file("B.app/Contents/a", "second"),
      file("B.app/Contents/target", "kept"),
      symlink("B.app/Contents/l", "target"),
      file("B.app/Contents/l", "own file"),
  });
  auto r = unpack_bundle_archive(bytes, t.path());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(test::read_file(t / "Contents/a"), "second");
  // The file replaced the link; the link's target was not written.
  EXPECT_EQ(test::read_file(t / "Contents/l"), "own file");
  EXPECT_EQ(test::read_file(t / "Contents/target"), "kept");
}

TEST(SafeUnpack, RefusesUnsafeEntries) {
  test::TempDir outside;
  // A character device, a FIFO, and a regular entry whose last field makes it a hard link to
  // B.app/Contents/a.
  Entry chr{"B.app/Contents/dev", AE_IFCHR, 0644, {}, {}, {}};
  Entry fifo{"B.app/Contents/fifo", AE_IFIFO, 0644, {}, {}, {}};
  Entry hard{"B.app/Contents/hard", AE_IFREG, 0644, {}, {}, "B.app/Contents/a"};
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* error_part;
  } cases[] = {
      {"parent component", {file("B.app/Contents/../../evil", "x")}, "\"..\""},
      {"parent component first", {file("../evil", "x")}, "\"..\""},
      {"absolute path", {file("/tmp/evil", "x")}, "absolute"},
      {"link leaving the bundle",
       {symlink("B.app/Contents/out", outside.path()), file("B.app/Contents/out/evil", "x")},
       "outside the bundle"},
      {"link climbing out", {symlink("B.app/Contents/up", "../..")}, "outside the bundle"},
      {"file through an inside link",
       {dir("B.app/Contents/MacOS/"), symlink("B.app/Contents/m", "MacOS"),
        file("B.app/Contents/m/evil", "x")},
       "not a folder"},
      {"hard link", {file("B.app/Contents/a", "x"), hard}, "hard link"},
      {"device", {chr}, "device"},
      {"fifo", {fifo}, "FIFO"},
      {"file as the top folder", {file("B.app", "x")}, "outside the bundle folder"},
      {"folder over a file", {file("B.app/C", "x"), dir("B.app/C/")}, "something else"},
  };
  // Each case must fail with a message holding its error_part, and the checks after it show
  // nothing was written outside the target, through a link, or at /tmp/evil even though unpacking
  // stopped.
  for (const auto& c : cases) {
    test::TempDir t;
    auto r = unpack_bundle_archive(make_archive(c.entries), t.path());
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    EXPECT_TRUE(test::names_in(outside.path()).empty()) << c.name;
    // In the inside-link case m points to MacOS, so writing m/evil would have made MacOS/evil.
    EXPECT_FALSE(test::exists(t / "Contents/MacOS/evil")) << c.name;
    EXPECT_FALSE(test::exists("/tmp/evil")) << c.name;
  }
}

// A gzip stream cut in half reads as truncated, one missing its last 8 bytes (the gzip trailer) as
// unreadable, random bytes and empty input as no update archive, and an uncompressed tar as not
// gzip-compressed.
TEST(SafeUnpack, RefusesDamagedOrOtherArchives) {
  auto good = test::bundle_archive("B.app", "program");
  std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<unsigned char> no_trailer(good.begin(), good.end() - 8);
  std::vector<unsigned char> garbage(300, 'x');
  // The false argument makes make_archive write a tar without gzip compression.
  auto plain_tar = make_archive({file("B.app/a", "x")}, false);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* error_part;
  } cases[] = {
      {"truncated", truncated, "truncated"},
      {"trailer missing", no_trailer, "cannot read"},
      {"garbage", garbage, "cannot read the update archive"},
      {"empty", {}, "cannot read the update archive"},
      {"not gzip-compressed", plain_tar, "not gzip-compressed"},
  };
  for (const auto& c : cases) {
    test::TempDir t;
    auto r = unpack_bundle_archive(c.bytes, t.path());
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
  }
}

}  // namespace
}  // namespace vt
