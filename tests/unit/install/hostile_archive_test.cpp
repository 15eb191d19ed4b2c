// Archives made to attack the unpacking of an update: links that lead entries
// elsewhere, special files, and sheer size. Nothing may land outside the
// unpack folder, and a large honest archive must still unpack whole.

#include <gtest/gtest.h>

#include <chrono>

#include "install/safe_unpack.h"
#include "install_test_support.h"

namespace vt {
namespace {

using test::dir;
using test::Entry;
using test::file;
using test::make_archive;
using test::symlink;

// Each case unpacks its archive into a fresh folder and must fail with an error containing
// error_part. Nothing may appear in the shared `outside` folder, and none of the paths that
// following a link would have produced may exist.
TEST(HostileArchive, LinkedPathsAndSpecialFilesAreRefused) {
  // Shared by every case and checked after each one. One case's link points here by absolute path,
  // so a write through that link would leave a name here.
  test::TempDir outside;
  // Built by hand because the helpers only make folders, files and links. The field order is path,
  // type, perm, content, link, hardlink. hard_out and hard_up fill only hardlink, so make_archive
  // writes them as hard links with size 0.
  Entry blk{"B.app/Contents/disk", AE_IFBLK, 0644, {}, {}, {}};
  Entry hard_out{"B.app/Contents/passwd", AE_IFREG, 0644, {}, {}, "/etc/passwd"};
  Entry hard_up{"B.app/Contents/up", AE_IFREG, 0644, {}, {}, "../../x"};
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    // Matched with find, so only a part of the message has to appear.
    const char* error_part;
  } cases[] = {
      {"folder through a link",
       {dir("B.app/Contents/MacOS/"), symlink("B.app/Contents/m", "MacOS"),
        dir("B.app/Contents/m/sub/")},
       "not a folder"},
      {"link through a link",
       {dir("B.app/Contents/MacOS/"), symlink("B.app/Contents/m", "MacOS"),
        symlink("B.app/Contents/m/l", "x")},
       "not a folder"},
      {"file through a link to an absolute folder",
       {symlink("B.app/Contents/o", outside.path()), file("B.app/Contents/o/evil", "x")},
       "outside the bundle"},
      {"file through a link loop",
       {symlink("B.app/Contents/a", "b"), symlink("B.app/Contents/b", "a"),
        file("B.app/Contents/a/evil", "x")},
       "not a folder"},
      {"link whose target climbs back in",
       {symlink("B.app/Contents/l", "../../B.app/x")},
       "outside the bundle"},
      {"block device", {blk}, "device"},
      {"hard link to a system file", {hard_out}, "hard link"},
      {"hard link climbing out", {hard_up}, "hard link"},
      {"dot-dot hidden in dots", {file("B.app/./Contents/.././../evil", "x")}, "\"..\""},
  };
  // A new TempDir per case keeps one case's leftovers from deciding another case's checks.
  for (const auto& c : cases) {
    test::TempDir t;
    const auto r = unpack_bundle_archive(make_archive(c.entries), t.path());
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    // The checks address t / "Contents/...", so the archive's top folder B.app lands on t itself.
    // This matches the paths read back in TenThousandEntriesUnpackWhole.
    EXPECT_TRUE(test::names_in(outside.path()).empty()) << c.name;
    // These three paths are where the folder-through-link, link-through-link and
    // hard-link-to-system-file cases would have written had the unpacker followed them.
    EXPECT_FALSE(test::exists(t / "Contents/MacOS/sub")) << c.name;
    EXPECT_FALSE(test::exists(t / "Contents/MacOS/l")) << c.name;
    EXPECT_FALSE(test::exists(t / "Contents/passwd")) << c.name;
  }
}

// A single 300-character name component must come back as an ordinary error carrying the system's
// error text.
TEST(HostileArchive, NameTooLongIsAnErrorNotACrash) {
  test::TempDir t;
  const std::string name(300, 'n');  // longer than any file system allows
  const auto r =
      unpack_bundle_archive(make_archive({file("B.app/Contents/" + name, "x")}), t.path());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("File name too long"), std::string::npos) << r.error();
}

// The file modes 04777, 02750 and 07755 must come out as 0777, 0750 and 0755. The setuid, setgid
// and sticky bits are dropped and the rest of the permission bits are kept, so 07755 keeps only
// its 0755.
TEST(HostileArchive, SetIdAndStickyBitsNeverSurvive) {
  test::TempDir t;
  const auto r = unpack_bundle_archive(make_archive({file("B.app/Contents/suid", "x", 04777),
                                                     file("B.app/Contents/sgid", "x", 02750),
                                                     file("B.app/Contents/all", "x", 07755)}),
                                       t.path());
  ASSERT_TRUE(r.ok()) << r.error();
  // mode_of masks with 07777 rather than 0777, so any surviving set-id or sticky bit would make
  // these comparisons fail.
  EXPECT_EQ(test::mode_of(t / "Contents/suid"), 0777u);
  EXPECT_EQ(test::mode_of(t / "Contents/sgid"), 0750u);
  EXPECT_EQ(test::mode_of(t / "Contents/all"), 0755u);
}

// Ten thousand files are spread over 100 folders d0..d99 with 100 files each. File i goes to
// folder i % 100, so f4999 and f9999 both land in d99.
TEST(HostileArchive, TenThousandEntriesUnpackWhole) {
  constexpr int kEntries = 10000;
  // Only B.app and Contents get folder entries of their own. The d folders must be created from
  // the file paths alone.
  std::vector<Entry> entries{dir("B.app/"), dir("B.app/Contents/")};
  for (int i = 0; i < kEntries; ++i) {
    const std::string folder = "B.app/Contents/d" + std::to_string(i % 100) + "/";
    entries.push_back(file(folder + "f" + std::to_string(i), std::to_string(i)));
  }
  // make_archive writes into a fixed buffer of 1 << 22 bytes, so the gzip output of all the
  // entries has to fit in it.
  const auto bytes = make_archive(entries);
  test::TempDir t;
  const auto r = unpack_bundle_archive(bytes, t.path());
  ASSERT_TRUE(r.ok()) << r.error();
  // Counting every regular file below t shows that no entry was dropped.
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(t.path()))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, static_cast<std::size_t>(kEntries));
  // The first, second, a middle and the last file are read back. Each holds its own index, so
  // f4999 must read "4999", which catches contents landing in the wrong file.
  for (int i : {0, 1, 4999, 9999})
    EXPECT_EQ(
        test::read_file(t / ("Contents/d" + std::to_string(i % 100) + "/f" + std::to_string(i))),
        std::to_string(i));
}

}  // namespace
}  // namespace vt
