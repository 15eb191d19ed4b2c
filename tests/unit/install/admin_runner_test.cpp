// run_with_pkexec against stand-in pkexec programs put first on PATH: how the
// script is handed over and how each way out is reported.

#include "install/admin_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "install/admin_script.h"
#include "install_test_support.h"

namespace vt {
namespace {

/// Sets PATH for the length of a test and puts the old one back.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    const char* old = std::getenv("PATH");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (had_)
      ::setenv("PATH", old_.c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

TEST(RunWithPkexec, HandsTheScriptToShAndReportsTheOutcome) {
  struct Case {
    const char* name;
    const char* pkexec;  // nullptr: no pkexec at all
    bool ok;
    const char* error_part;
  } cases[] = {
      {"authorised", "exec \"$@\"", true, ""},
      {"cancelled", "exit 126", false, "cancelled or refused"},
      {"script failed", "\"$@\"; exit 1", false, "exit status 1"},
      {"folder not root's only", "\"$@\"; exit 3", false, "other than root; nothing was changed"},
      {"not installed", nullptr, false, "cannot start pkexec"},
  };
  for (const auto& c : cases) {
    test::TempDir t;
    if (c.pkexec)
      test::write_file(t / "bin/pkexec", std::string("#!/bin/sh\n") + c.pkexec + "\n", 0755);
    std::filesystem::create_directories(t / "bin");
    const std::string marker = t / "ran";
    Expected<std::monostate> r = Unexpected("not run");
    {
      ScopedPath path(t / "bin" + ":/usr/bin:/bin");
      if (!c.pkexec) ::setenv("PATH", (t / "bin").c_str(), 1);
      r = run_with_pkexec("echo \"$0 ok\" > " + sh_quote(marker));
    }
    EXPECT_EQ(r.ok(), c.ok) << c.name << ": " << (r.ok() ? "" : r.error());
    if (c.ok) {
      EXPECT_EQ(test::read_file(marker), "/bin/sh ok\n") << c.name;
    } else {
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

}  // namespace
}  // namespace vt
