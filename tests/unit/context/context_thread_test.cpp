/*
 * Tests build_context_or_exit, which runs a body that produces an AppContext on a separate thread
 * and returns that context, or ends the process with code 101 and a message. DefaultStack swaps
 * the process-wide default thread attributes for the length of one test and puts them back
 * afterwards. That lets the first test show that the 8 MiB stack is requested explicitly and not
 * inherited. The death tests match the exact standard error text, and the last one shrinks the
 * address space so the thread cannot be created.
 */
#include "context/context_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace vt {
namespace {

using ::testing::ExitedWithCode;

// Sets the process's default thread stack for the life of a test.
class DefaultStack {
 public:
  // Saves the current default attributes into saved_ before installing a default with only the
  // stack size changed, so the destructor can restore exactly what was there.
  explicit DefaultStack(std::size_t bytes) {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
  }
  // Restores first, then destroys saved_, because pthread_getattr_default_np filled it and it must
  // be released like any initialised attribute object.
  ~DefaultStack() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }

 private:
  pthread_attr_t saved_;
};

// With the default lowered to 1 MiB, a stack of 8 MiB or more can only come from
// build_context_or_exit asking for that size itself.
TEST(ContextThread, RunsTheBodyOnANamedThreadWithAnEightMebibyteStack) {
  // The usual default is 8 MiB already; a smaller default shows the size is asked for.
  DefaultStack small_default(1024 * 1024);
  const pthread_t caller = pthread_self();
  bool other_thread = false;
  std::string name;
  std::size_t stack = 0;
  // The lambda captures by reference and writes on the other thread; the call returns the body's
  // own context, so the body has finished before the checks read these values.
  AppContext context = build_context_or_exit([&] {
    other_thread = !pthread_equal(pthread_self(), caller);
    char buf[32] = {};
    // Linux thread names are at most 16 bytes including the terminator, so 32 bytes always holds
    // the name.
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    name = buf;
    pthread_attr_t attr;
    // If the attributes cannot be read, stack stays 0 and the lower bound check below fails rather
    // than passing silently.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
    }
    return inner(AssetTable{{"/index.html", "page"}});
  });
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(name, "vt-context");
  // Any reported size from exactly 8 MiB up to, but not including, 9 MiB is accepted.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_LT(stack, 9u * 1024 * 1024);
  EXPECT_EQ(context.assets, (AssetTable{{"/index.html", "page"}}));
}

// The AssetTable overload builds the whole context; 4096 icon bytes are 32 × 32 pixels × 4 RGBA
// bytes.
TEST(ContextThread, BuildsTheContextFromTheAssetTable) {
  AppContext context = build_context_or_exit(AssetTable{{"/index.html", "compressed"}});
  EXPECT_EQ(context.assets, (AssetTable{{"/index.html", "compressed"}}));
  EXPECT_EQ(context.settings.identifier, "com.quellwick.vantorel");
  EXPECT_EQ(context.package_info.version, (PackageVersion{0, 2, 0, "", ""}));
  EXPECT_EQ(context.default_icon.rgba.size(), 4096u);
}

// make_package_info("0.2") throws a std::runtime_error; the thread reports its what() text after
// the thread name, then the caller adds its own line and exits with 101.
TEST(ContextThreadDeathTest, FailingInnerEndsTheProcessWith101) {
  EXPECT_EXIT(build_context_or_exit([]() -> AppContext {
                AppContext context = inner({});
                context.package_info = make_package_info("0.2");
                return context;
              }),
              ExitedWithCode(101),
              ::testing::Eq("thread 'vt-context' failed: the package version \"0.2\" is not a "
                            "semantic version: \"0.2\" does not have the form "
                            "MAJOR.MINOR.PATCH\n"
                            "error: building the application context failed\n"));
}

// A thrown int has no what(), so a fixed text stands in for the reason.
TEST(ContextThreadDeathTest, BodyThrowingSomethingElseEndsTheProcessWith101) {
  EXPECT_EXIT(build_context_or_exit([]() -> AppContext { throw 7; }), ExitedWithCode(101),
              ::testing::Eq("thread 'vt-context' failed: an exception that is not a "
                            "std::exception\n"
                            "error: building the application context failed\n"));
}

// Caps the address space just above what the process uses, so no room is left
// for an 8 MiB stack.
void leave_no_room_for_a_stack() {
  // VmSize is the process's virtual size in KiB; if no such line is found, used_kib stays 0 and
  // the cap becomes 2 MiB.
  std::ifstream status("/proc/self/status");
  std::string line;
  rlim_t used_kib = 0;
  while (std::getline(status, line)) {
    // substr(7) skips "VmSize:"; stoull skips the leading blanks and stops at " kB". The last
    // matching line wins.
    if (line.rfind("VmSize:", 0) == 0) used_kib = std::stoull(line.substr(7));
  }
  // Example: VmSize 100000 kB gives a cap of 102048 × 1024 bytes, leaving 2 MiB of room, which is
  // less than the 8 MiB stack.
  const rlimit limit{.rlim_cur = (used_kib + 2048) * 1024, .rlim_max = RLIM_INFINITY};
  setrlimit(RLIMIT_AS, &limit);
}

// The threadsafe style re-runs the test binary for the death test, so the child has no threads of
// its own yet.
TEST(ContextThreadDeathTest, ThreadThatCannotBeCreatedEndsTheProcessWith101) {
  // A fresh process, so no stack of an earlier thread is cached for reuse.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The regex takes a strerror-style description made of letters and spaces, followed by the errno
  // number in brackets.
  EXPECT_EXIT(
      {
        leave_no_room_for_a_stack();
        build_context_or_exit([] { return inner({}); });
      },
      ExitedWithCode(101),
      ::testing::MatchesRegex(
          "unable to create thread with 8MiB stack: [A-Za-z ]+ \\(os error [0-9]+\\)\n"));
}

}  // namespace
}  // namespace vt
