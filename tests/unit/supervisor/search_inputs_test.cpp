/*
 * Tests how a NUL-separated command line is split and how search inputs are gathered from the
 * running process: its environment, arguments, executable folder, working directory and the app's
 * resource folder.
 */
#include "supervisor/search_inputs.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "test_support.h"

namespace vt {
namespace {

TEST(SplitCmdline, Cases) {
  using V = std::vector<std::string>;
  // Each NUL ends one argument, so the final NUL adds no empty trailing argument.
  EXPECT_EQ(split_cmdline(std::string("prog\0--vt-dir\0/a b\0", 19)),
            (V{"prog", "--vt-dir", "/a b"}));
  // An empty piece between two NULs stays as an empty argument, bytes that are not UTF-8 pass
  // through unchanged, and empty input yields no arguments.
  EXPECT_EQ(split_cmdline(std::string("prog\0\0x\0", 8)), (V{"prog", "", "x"}));
  EXPECT_EQ(split_cmdline(std::string("prog\0\xff\xfe\0", 8)), (V{"prog", "\xff\xfe"}));
  EXPECT_EQ(split_cmdline(""), V{});
}

TEST(SearchInputsFromProcess, ReadsThisProcess) {
  // The value ends in a byte that is not UTF-8, to show getenv gives back the environment bytes
  // unaltered.
  setenv("VT_SEARCH_PROBE", "value\xff", 1);
  test::FakeApp app;
  app.resources = "/somewhere/Resources";
  const SearchInputs in = search_inputs_from_process(app);

  EXPECT_EQ(in.getenv("VT_SEARCH_PROBE"), "value\xff");
  EXPECT_EQ(in.getenv("VT_SEARCH_SURELY_UNSET"), std::nullopt);
  ASSERT_FALSE(in.args.empty());
  // The program path first, as the test runner started this binary.
  EXPECT_NE(in.args[0].find("supervisor_tests"), std::string::npos) << in.args[0];
  ASSERT_TRUE(in.exe_dir.has_value());
  EXPECT_EQ(*in.exe_dir, std::string(VT_BUILD_DIR));
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(in.working_dir, std::string(cwd));
  EXPECT_EQ(in.resource_dir, "/somewhere/Resources");
}

TEST(SearchInputsFromProcess, ResourcesUnavailableWhenShellFails) {
  test::FakeApp app;  // no resources folder: the resolver reports an error
  // A failed resource lookup leaves only resource_dir empty; the rest of the gathering still goes
  // ahead.
  EXPECT_EQ(search_inputs_from_process(app).resource_dir, std::nullopt);
}

}  // namespace
}  // namespace vt
