/*
 * Checks has_gpu_render_node_in against a throwaway dri folder. Each case builds a fresh TempDir,
 * so cases never see each other's entries. In these cases only an openable file named renderD128
 * counts: a card node, a dangling link, a folder, an empty folder and a missing folder all give
 * false.
 */
#include "shell/gpu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/files.h"

namespace vt {
namespace {

TEST(GpuRenderNode, CountsOnlyANodeThatOpens) {
  // kNone adds no entry. kOpenable writes an empty regular file, kDangling makes a symlink to a
  // path that is never created, and kFolder makes a directory under the node's name.
  enum class Entry { kNone, kOpenable, kDangling, kFolder };
  struct Case {
    const char* name;
    const char* file;
    Entry entry;
    bool want;
  } cases[] = {
      {"no folder", nullptr, Entry::kNone, false},
      {"empty folder", "", Entry::kNone, false},
      {"a card node only", "card0", Entry::kOpenable, false},
      {"a render node that opens", "renderD128", Entry::kOpenable, true},
      {"a render node's name leading nowhere", "renderD128", Entry::kDangling, false},
      {"a folder of that name", "renderD129", Entry::kFolder, false},
  };
  for (const auto& c : cases) {
    test::TempDir t;
    const std::string dri = t / "dri";
    // A null file name leaves the dri folder itself missing. An empty name creates the folder but,
    // with kNone, leaves it empty.
    if (c.file != nullptr) std::filesystem::create_directory(dri);
    const std::string node = dri + "/" + (c.file ? c.file : "");
    switch (c.entry) {
      case Entry::kNone:
        break;
      case Entry::kOpenable:
        test::write_file(node, "");
        break;
      case Entry::kDangling:
        // The target t/"gone" is never created, so the node name exists only as a link that cannot
        // be opened.
        std::filesystem::create_symlink(t / "gone", node);
        break;
      case Entry::kFolder:
        std::filesystem::create_directory(node);
        break;
    }
    EXPECT_EQ(has_gpu_render_node_in(dri), c.want) << c.name;
  }
}

}  // namespace
}  // namespace vt
