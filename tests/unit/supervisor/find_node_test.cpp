/*
 * Drives find_node through a table of search setups, each laid out in a fresh temporary folder
 * whose path replaces "{T}". The cases fix the search order: a VT_NODE file first, then node in
 * the executable's folder, then node/node under the resource folder, then each PATH element in
 * order, then the well-known places in order, then bin/node under each entry of HOME's
 * .nvm/versions/node. Only regular files, or symlinks that reach one, count, and a symlink's own
 * path is returned. When nothing matches, the error is kNotFound.
 */
#include "supervisor/find_node.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "search_table.h"

namespace vt {
namespace {

using test::SearchSetup;

// Also the marker Finds uses to tell an expected failure from an expected path; it holds no "{T}",
// so expand leaves it unchanged.
constexpr const char* kNotFound =
    "Node.js was not found. Install the LTS version from https://nodejs.org/, then open Vantorel "
    "again.";

// setup says what prepare creates under the root and which inputs point into it.
struct NodeCase {
  const char* name;
  SearchSetup setup;
  /// The path found ("{T}" for the root), or the message.
  std::string want;
};

// In the nvm cases, entries are tried in descending byte order: "v9.11.2" sorts above "v22.3.0"
// because '9' is above '2', and "zfile" and "v18.20.4" come before ".hidden". An entry without
// bin/node, or a plain file, is passed over.
std::vector<NodeCase> node_cases() {
  // Replaces the default well-known list, so those cases look only inside the temporary tree.
  const std::vector<std::string> three_known = {"{T}/wk1/node", "{T}/wk2/node", "{T}/wk3/node"};
  // An empty PATH element or an empty HOME gives a path relative to the working folder, such as
  // bare "node"; an unset HOME skips the nvm step. A VT_NODE value holding a byte that is not
  // UTF-8 counts as unset even though the file exists.
  return {
      {"VtNodeFileWinsOverAll",
       {.tree = {.files = {"custom/mynode", "exe/node", "p1/node"}},
        .env = {{"VT_NODE", "{T}/custom/mynode"}, {"PATH", "{T}/p1"}},
        .exe_dir = "{T}/exe"},
       "{T}/custom/mynode"},
      {"VtNodeFolderIgnored",
       {.tree = {.files = {"exe/node"}, .dirs = {"custom"}},
        .env = {{"VT_NODE", "{T}/custom"}},
        .exe_dir = "{T}/exe"},
       "{T}/exe/node"},
      {"VtNodeMissingIgnored",
       {.tree = {.files = {"exe/node"}}, .env = {{"VT_NODE", "{T}/nothing"}}, .exe_dir = "{T}/exe"},
       "{T}/exe/node"},
      {"VtNodeEmptyIgnored",
       {.tree = {.files = {"exe/node"}}, .env = {{"VT_NODE", ""}}, .exe_dir = "{T}/exe"},
       "{T}/exe/node"},
      {"VtNodeNotUtf8CountsAsUnset",
       {.tree = {.files = {"bad\xff", "exe/node"}},
        .env = {{"VT_NODE", "{T}/bad\xff"}},
        .exe_dir = "{T}/exe"},
       "{T}/exe/node"},
      {"ExeFolderBeatsResourcesAndPath",
       {.tree = {.files = {"exe/node", "res/node/node", "p1/node"}},
        .env = {{"PATH", "{T}/p1"}},
        .exe_dir = "{T}/exe",
        .resource_dir = "{T}/res"},
       "{T}/exe/node"},
      {"ResourcesBeatPath",
       {.tree = {.files = {"res/node/node", "p1/node"}},
        .env = {{"PATH", "{T}/p1"}},
        .exe_dir = "{T}/exe",
        .resource_dir = "{T}/res"},
       "{T}/res/node/node"},
      {"PathInOrder",
       {.tree = {.files = {"p2/node", "p3/node"}}, .env = {{"PATH", "{T}/p1:{T}/p2:{T}/p3"}}},
       "{T}/p2/node"},
      {"PathFolderNamedNodeSkipped",
       {.tree = {.files = {"p2/node"}, .dirs = {"p1/node"}}, .env = {{"PATH", "{T}/p1:{T}/p2"}}},
       "{T}/p2/node"},
      {"EmptyPathElementIsRelativeNode",
       {.tree = {.files = {"cwd/node", "p2/node"}},
        .env = {{"PATH", "{T}/p1::{T}/p2"}},
        .chdir_to = "cwd"},
       "node"},
      {"PathWithTrailingSlash",
       {.tree = {.files = {"p1/node"}}, .env = {{"PATH", "{T}/p1/"}}},
       "{T}/p1/node"},
      {"PathBeatsWellKnown",
       {.tree = {.files = {"p1/node", "wk1/node"}},
        .env = {{"PATH", "{T}/p1"}},
        .well_known = three_known},
       "{T}/p1/node"},
      {"WellKnownInOrder",
       {.tree = {.files = {"wk2/node", "wk3/node"}}, .well_known = three_known},
       "{T}/wk2/node"},
      {"SymlinkPassesAndItsPathIsKept",
       {.tree = {.files = {"real/node-bin"}, .links = {{"wk1/node", "{T}/real/node-bin"}}},
        .well_known = three_known},
       "{T}/wk1/node"},
      {"DanglingSymlinkSkipped",
       {.tree = {.files = {"wk3/node"}, .links = {{"wk1/node", "{T}/nowhere"}}},
        .well_known = three_known},
       "{T}/wk3/node"},
      {"WellKnownBeatsNvm",
       {.tree = {.files = {"wk3/node", "home/.nvm/versions/node/v20.0.0/bin/node"}},
        .env = {{"HOME", "{T}/home"}},
        .well_known = three_known},
       "{T}/wk3/node"},
      {"NvmDescendingByteOrder",
       {.tree = {.files = {"home/.nvm/versions/node/v22.3.0/bin/node",
                           "home/.nvm/versions/node/v9.11.2/bin/node",
                           "home/.nvm/versions/node/v20.11.1/bin/node"}},
        .env = {{"HOME", "{T}/home"}}},
       "{T}/home/.nvm/versions/node/v9.11.2/bin/node"},
      {"NvmNextWhenFirstHasNoNode",
       {.tree = {.files = {"home/.nvm/versions/node/v22.3.0/bin/node",
                           "home/.nvm/versions/node/v20.11.1/bin/node"},
                 .dirs = {"home/.nvm/versions/node/v9.11.2"}},
        .env = {{"HOME", "{T}/home"}}},
       "{T}/home/.nvm/versions/node/v22.3.0/bin/node"},
      {"NvmHiddenEntryAfterVersions",
       {.tree = {.files = {"home/.nvm/versions/node/.hidden/bin/node",
                           "home/.nvm/versions/node/v18.20.4/bin/node",
                           "home/.nvm/versions/node/zfile"}},
        .env = {{"HOME", "{T}/home"}}},
       "{T}/home/.nvm/versions/node/v18.20.4/bin/node"},
      {"NvmHiddenEntryTaken",
       {.tree = {.files = {"home/.nvm/versions/node/.hidden/bin/node"}},
        .env = {{"HOME", "{T}/home"}}},
       "{T}/home/.nvm/versions/node/.hidden/bin/node"},
      {"HomeEmptyLooksInWorkingDirectory",
       {.tree = {.files = {"cwd/.nvm/versions/node/v1/bin/node"}},
        .env = {{"HOME", ""}},
        .chdir_to = "cwd"},
       ".nvm/versions/node/v1/bin/node"},
      {"HomeUnsetNoNvm",
       {.tree = {.files = {"cwd/.nvm/versions/node/v1/bin/node"}}, .chdir_to = "cwd"},
       kNotFound},
      {"NothingFound",
       {.env = {{"PATH", "{T}/p1:{T}/p2"}, {"HOME", "{T}/home"}},
        .exe_dir = "{T}/exe",
        .resource_dir = "{T}/res",
        .well_known = three_known},
       kNotFound},
  };
}

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.name; }

class FindNodeTable : public ::testing::TestWithParam<NodeCase> {};

TEST_P(FindNodeTable, Finds) {
  const NodeCase& c = GetParam();
  test::TempDir root;
  // Creates the row's tree under root and turns its setup into SearchInputs.
  const SearchInputs in = test::prepare(c.setup, root.path());
  const auto got = find_node(in);
  const std::string want = test::expand(c.want, root.path());
  if (want == kNotFound) {
    ASSERT_FALSE(got.ok()) << got.value();
    EXPECT_EQ(got.error(), want);
  } else {
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value(), want);
  }
}

// Each row's name becomes its test name, so names must stay unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, FindNodeTable, ::testing::ValuesIn(node_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The VT_NODE file is taken though it has no execute bit: being a regular file is enough.
TEST(FindNode, NonExecutableVtNodeIsChosen) {
  test::TempDir root;
  const std::string file = root / "plain";
  test::write_file(file, "not a program");
  ::chmod(file.c_str(), 0644);
  SearchInputs in;
  in.getenv = [&](const std::string& n) -> std::optional<std::string> {
    if (n == "VT_NODE") return file;
    return std::nullopt;
  };
  in.well_known_nodes.clear();
  EXPECT_EQ(find_node(in).value(), file);
}

// Pins the default list and its order, since the table cases replace it.
TEST(FindNode, WellKnownPlacesAreTheUsualInstallFolders) {
  const SearchInputs in;
  EXPECT_EQ(
      in.well_known_nodes,
      (std::vector<std::string>{"/opt/homebrew/bin/node", "/usr/local/bin/node", "/usr/bin/node"}));
}

}  // namespace
}  // namespace vt
