/*
 * Drives find_server_dir through a table of search setups built in a temporary folder, checking
 * either the folder returned or the exact message. A set VT_DIR decides alone: without a server.js
 * it fails even when a good --vt-dir is given. Next comes the first --vt-dir in the arguments,
 * then a fixed subfolder of the resource folder, then a walk up from the executable's folder and
 * then from the working folder, each looking for one fixed three-level subfolder holding
 * server.js. Every error message must be valid UTF-8.
 */
#include "supervisor/find_server_dir.h"

#include <gtest/gtest.h>

#include "core/utf8.h"
#include "search_table.h"

namespace vt {
namespace {

using test::SearchSetup;

// Expected when every step finds nothing; it holds no "{T}", so expand leaves it as is.
constexpr const char* kNotFound =
    "Vantorel's server.js was not found. For now start this app from inside your project "
    "folder, or run it with --vt-dir <the vantorel folder>.";

// A set want_dir means success is expected and want_message is ignored; an empty want_dir stands
// for the working folder returned as an empty path.
struct DirCase {
  const char* name;
  SearchSetup setup;
  /// The folder found ("{T}" for the root).
  std::optional<std::string> want_dir;
  /// Otherwise the message.
  std::string want_message;
};

/// Nine folders below {T}/w, so that {T}/w is the start folder's ninth ancestor.
constexpr const char* kDeep = "{T}/w/1/2/3/4/5/6/7/8/9";

std::vector<DirCase> dir_cases() {
  // Argument rules: the first --vt-dir wins even when it fails, args[0] may itself be the option,
  // "--vt-dir=path" is an ordinary argument, and a trailing --vt-dir with no value is ignored.
  // Paths come back as written, "../" and trailing slash kept. server.js must be a file or a
  // symlink to one; a folder of that name fails. A VT_DIR that is not UTF-8 counts as unset,
  // non-UTF-8 arguments still match, and the message replaces the bad byte.
  return {
      {"VtDirValid",
       {.tree = {.files = {"srv/server.js"}}, .env = {{"VT_DIR", "{T}/srv"}}},
       "{T}/srv",
       ""},
      {"VtDirKeptAsWritten",
       {.tree = {.files = {"srv/server.js"}}, .env = {{"VT_DIR", "{T}/srv/../srv/"}}},
       "{T}/srv/../srv/",
       ""},
      {"VtDirWithoutServerJsBeatsValidOption",
       {.tree = {.files = {"good/server.js"}, .dirs = {"nope"}},
        .env = {{"VT_DIR", "{T}/nope"}},
        .args = {"prog", "--vt-dir", "{T}/good"}},
       std::nullopt,
       "VT_DIR is set but has no server.js: {T}/nope"},
      {"VtDirEmptyLooksInWorkingDirectory",
       {.tree = {.files = {"cwd/server.js"}}, .env = {{"VT_DIR", ""}}, .chdir_to = "cwd"},
       "",
       ""},
      {"VtDirEmptyWithoutServerJs",
       {.tree = {.dirs = {"cwd"}}, .env = {{"VT_DIR", ""}}, .chdir_to = "cwd"},
       std::nullopt,
       "VT_DIR is set but has no server.js: "},
      {"VtDirNotUtf8CountsAsUnset",
       {.tree = {.files = {"good/server.js"}},
        .env = {{"VT_DIR", "{T}/\xff"}},
        .args = {"prog", "--vt-dir", "{T}/good"}},
       "{T}/good",
       ""},
      {"OptionValid",
       {.tree = {.files = {"a/server.js", "res/vantorel/server.js"}},
        .args = {"prog", "--vt-dir", "{T}/a"},
        .resource_dir = "{T}/res"},
       "{T}/a",
       ""},
      {"OnlyFirstOptionCounts",
       {.tree = {.files = {"b/server.js"}, .dirs = {"a"}},
        .args = {"prog", "--vt-dir", "{T}/a", "--vt-dir", "{T}/b"}},
       std::nullopt,
       "--vt-dir has no server.js: {T}/a"},
      {"OptionAsProgramPathCounts",
       {.tree = {.files = {"a/server.js"}}, .args = {"--vt-dir", "{T}/a"}},
       "{T}/a",
       ""},
      {"JoinedFormIsOrdinaryArgument",
       {.tree = {.files = {"a/server.js", "res/vantorel/server.js"}},
        .args = {"prog", "--vt-dir={T}/a"},
        .resource_dir = "{T}/res"},
       "{T}/res/vantorel",
       ""},
      {"LoneTrailingOptionIgnored",
       {.tree = {.files = {"res/vantorel/server.js"}},
        .args = {"prog", "--vt-dir"},
        .resource_dir = "{T}/res"},
       "{T}/res/vantorel",
       ""},
      {"ServerJsFolderDoesNotPass",
       {.tree = {.dirs = {"a/server.js"}}, .args = {"prog", "--vt-dir", "{T}/a"}},
       std::nullopt,
       "--vt-dir has no server.js: {T}/a"},
      {"ServerJsSymlinkPasses",
       {.tree = {.files = {"real.js"}, .links = {{"a/server.js", "{T}/real.js"}}},
        .args = {"prog", "--vt-dir", "{T}/a"}},
       "{T}/a",
       ""},
      {"OptionNotUtf8StillFound",
       {.tree = {.files = {"d\xff/server.js"}},
        .args = {"prog\xfe", "\xff\xfe", "--vt-dir", "{T}/d\xff"}},
       "{T}/d\xff",
       ""},
      {"OptionNotUtf8MessageIsReadable",
       {.tree = {.dirs = {"d\xff"}}, .args = {"prog", "--vt-dir", "{T}/d\xff"}},
       std::nullopt,
       "--vt-dir has no server.js: {T}/d\xEF\xBF\xBD"},
      {"ResourcesBeatWalk",
       {.tree = {.files = {"res/vantorel/server.js", "exe/Talvey/Tools/vantorel/server.js"}},
        .exe_dir = "{T}/exe",
        .resource_dir = "{T}/res"},
       "{T}/res/vantorel",
       ""},
      {"WalkFromExeFolderItself",
       {.tree = {.files = {"exe/Talvey/Tools/vantorel/server.js"}},
        .exe_dir = "{T}/exe",
        .resource_dir = "{T}/res"},
       "{T}/exe/Talvey/Tools/vantorel",
       ""},
      {"WalkNinthAncestorFound",
       {.tree = {.files = {"w/Talvey/Tools/vantorel/server.js"}, .dirs = {"w/1/2/3/4/5/6/7/8/9"}},
        .exe_dir = kDeep},
       "{T}/w/Talvey/Tools/vantorel",
       ""},
      {"WalkTenthAncestorNotFound",
       {.tree = {.files = {"w/Talvey/Tools/vantorel/server.js"},
                 .dirs = {"w/1/2/3/4/5/6/7/8/9/10"}},
        .exe_dir = "{T}/w/1/2/3/4/5/6/7/8/9/10"},
       std::nullopt,
       kNotFound},
      {"WalkTenthAncestorFoundFromWorkingDirectory",
       {.tree = {.files = {"w/Talvey/Tools/vantorel/server.js"},
                 .dirs = {"w/1/2/3/4/5/6/7/8/9/10"}},
        .exe_dir = "{T}/w/1/2/3/4/5/6/7/8/9/10",
        .working_dir = "{T}/w/1"},
       "{T}/w/Talvey/Tools/vantorel",
       ""},
      {"WalkExeFolderBeforeWorkingDirectory",
       {.tree = {.files = {"a/Talvey/Tools/vantorel/server.js",
                           "b/Talvey/Tools/vantorel/server.js"},
                 .dirs = {"a/x/y", "b/x"}},
        .exe_dir = "{T}/a/x/y",
        .working_dir = "{T}/b/x"},
       "{T}/a/Talvey/Tools/vantorel",
       ""},
      {"WalkNeverAcceptsServerJsDirectly",
       {.tree = {.files = {"exe/server.js", "exe/vantorel/server.js"}}, .exe_dir = "{T}/exe"},
       std::nullopt,
       kNotFound},
      {"NothingAvailable", {}, std::nullopt, kNotFound},
  };
}

// Prints a row by its name in gtest output.
void PrintTo(const DirCase& c, std::ostream* os) { *os << c.name; }

class FindServerDirTable : public ::testing::TestWithParam<DirCase> {};

TEST_P(FindServerDirTable, Finds) {
  const DirCase& c = GetParam();
  test::TempDir root;
  const SearchInputs in = test::prepare(c.setup, root.path());
  const auto got = find_server_dir(in);
  if (c.want_dir) {
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value(), test::expand(*c.want_dir, root.path()));
  } else {
    ASSERT_FALSE(got.ok()) << got.value();
    EXPECT_EQ(got.error(), test::expand(c.want_message, root.path()));
    // Holds even when the path in the message came from bytes that are not UTF-8.
    EXPECT_TRUE(is_valid_utf8(got.error()));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FindServerDirTable, ::testing::ValuesIn(dir_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vt
