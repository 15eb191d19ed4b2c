/*
 * Checks the launch facts a copy sends. current_dir_or_empty gives the working directory, or an
 * empty string once that folder is deleted. process_arguments gives this process's own argv.
 * split_cmdline splits NUL-separated text, keeps empty arguments, and lets the last NUL be absent.
 */
#include "single_instance/launch_info.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "unit/single_instance/test_support.h"

namespace vt {
namespace {

TEST(LaunchInfo, WorkingDirectory) {
  EXPECT_EQ(current_dir_or_empty(), std::filesystem::current_path().string());
}

TEST(LaunchInfo, DeletedWorkingDirectoryIsEmpty) {
  test::TempDir tmp;
  const std::string gone = tmp / "gone";
  ASSERT_TRUE(std::filesystem::create_directory(gone));
  // In a child, so this process keeps its own working directory.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) ::_exit(2);
    ::_exit(current_dir_or_empty().empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LaunchInfo, ArgumentsAreThisProcesssCommandLine) {
  // gtest keeps the argv it was started with.
  EXPECT_EQ(process_arguments(), ::testing::internal::GetArgvs());
}

TEST(LaunchInfo, CommandLineSplitKeepsEmptyArguments) {
  using namespace std::string_literals;
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"prog\0"s, {"prog"}},
      {"prog\0\0with space\0"s, {"prog", "", "with space"}},
      {"prog\0\0"s, {"prog", ""}},
      {"unterminated"s, {"unterminated"}},
      {""s, {}},
  };
  for (const auto& [raw, args] : cases) EXPECT_EQ(split_cmdline(raw), args) << raw;
}

}  // namespace
}  // namespace vt
