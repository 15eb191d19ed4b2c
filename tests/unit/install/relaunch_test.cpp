// Relaunching starts a real program: a small script that waits for a gate file
// (so the test sees that relaunch_from does not wait) and then records how it
// was started.

#include "install/relaunch.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <plist/plist.h>

#include "core/unique_fd.h"
#include "install/admin_script.h"
#include "install/info_plist.h"
#include "install_test_support.h"

namespace vt {
namespace {

// Wraps the given key and value markup in a complete XML property list with one top-level
// dictionary, so each case writes only the entries it tests; an empty body gives an empty
// dictionary.
std::string plist_with(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>" +
         body + "</dict></plist>\n";
}

/// A program at `path` that, once `gate` exists, writes to `marker` its own path,
/// its arguments and where its standard streams lead.
void write_recorder(const std::string& path, const std::string& gate, const std::string& marker) {
  // The recorder is plain sh, and every path placed in it goes through sh_quote, so a gate or
  // marker folder holding spaces or quotes still stays one word.
  std::string script = "#!/bin/sh\n";
  // Gives up after about 30 s, so that a failed test leaves nothing running.
  script += "i=0\n";
  // The test side waits only 10 s in open_gate_and_read, so a gate that is never created ends the
  // test before the script ends its own loop.
  script += "while [ ! -e " + sh_quote(gate) + " ] && [ $i -lt 1500 ]; do\n";
  script += "  sleep 0.02; i=$((i+1))\n";
  script += "done\n";
  // $0 is the path the program was started by, so the first marker line shows which executable
  // relaunch_from chose, for example the bundle's "real program" rather than the recorded path.
  script += "r=\"$0\"\n";
  // Each argument gets its own "arg:" line; quoting "$@" keeps an argument such as "a b" on one
  // line instead of splitting it.
  script += "for a in \"$@\"; do r=\"$r\narg:$a\"; done\n";
  // /proc/$$/fd/N are links to what each descriptor leads to, so a null stream reads "/dev/null"
  // and an inherited terminal or pipe reads as its own path, which the tests compare with
  // own_stream.
  script += "for n in 0 1 2; do r=\"$r\nfd$n:$(readlink /proc/$$/fd/$n)\"; done\n";
  // The whole descriptor listing goes to a separate file so a test can look for any descriptor
  // beyond the standard three; it is written before the marker, so it already exists once the
  // marker appears.
  script += "ls -l /proc/$$/fd > " + sh_quote(marker + ".fds") + "\n";
  // /proc/PID/environ separates entries with NUL bytes; turning them into newlines gives one
  // VAR=value per line for a plain string comparison.
  script += "tr '\\0' '\\n' < /proc/$$/environ > " + sh_quote(marker + ".env") + "\n";
  // Writing to a .part file and renaming it makes the marker appear whole in one step, so the
  // test's existence poll never reads a half-written record.
  script += "printf '%s\\n' \"$r\" > " + sh_quote(marker + ".part") + " && mv " +
            sh_quote(marker + ".part") + " " + sh_quote(marker) + "\n";
  // Mode 0755 lets relaunch_from execute the script directly through its "#!/bin/sh" line.
  test::write_file(path, script, 0755);
}

/// Opens the gate and waits (10 s at most) for the marker.
std::string open_gate_and_read(const std::string& gate, const std::string& marker) {
  // Creating the gate lets the recorder leave its loop; until now the tests can check that no
  // marker exists, which shows relaunch_from returned without waiting for the new instance.
  test::write_file(gate, "");
  // 500 rounds of 20 ms give the 10 s limit; if the marker never appears, the loop still ends and
  // the marker is read anyway, so the test fails on the comparison instead of hanging.
  for (int i = 0; i < 500 && !test::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return test::read_file(marker);
}

// Where this test process's descriptor leads; when the recorded executable is started, the new
// instance is expected to share these streams rather than get /dev/null.
std::string own_stream(int fd) {
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
}

// Only paths inside a fresh temporary folder; nothing is created here, so each test writes just
// the files it needs. The gate and marker sit beside the bundle, not inside it.
struct Bundle {
  test::TempDir t;
  std::string macos = t / "Vantorel.app/Contents/MacOS";
  std::string exe = macos + "/vantorel";
  std::string plist = t / "Vantorel.app/Contents/Info.plist";
  std::string gate = t / "gate";
  std::string marker = t / "marker";
};

// CFBundleExecutable names a second program whose name holds a space, so the marker's first line
// tells the two programs apart; the argument with an apostrophe shows arguments pass through
// unaltered.
TEST(Relaunch, StartsTheBundleExecutableWithNullStreams) {
  Bundle b;
  write_recorder(b.exe, b.gate, b.marker);
  write_recorder(b.macos + "/real program", b.gate, b.marker);
  test::write_file(b.plist,
                   plist_with("<key>CFBundleExecutable</key><string>real program</string>"));

  EXPECT_EQ(relaunch_from(b.exe, {"--vt-dir", "/srv/it's"}, current_environment()),
            Relaunched::kBundleExecutable);
  EXPECT_FALSE(test::exists(b.marker)) << "relaunch waited for the new instance";
  EXPECT_EQ(open_gate_and_read(b.gate, b.marker), b.macos +
                                                      "/real program\n"
                                                      "arg:--vt-dir\n"
                                                      "arg:/srv/it's\n"
                                                      "fd0:/dev/null\n"
                                                      "fd1:/dev/null\n"
                                                      "fd2:/dev/null\n");
}

TEST(Relaunch, StartsTheRecordedExecutableOtherwise) {
  struct Case {
    const char* name;
    const char* plist;  // nullptr: no Info.plist
    bool in_bundle;
  } cases[] = {
      {"no Info.plist", nullptr, true},
      {"no CFBundleExecutable", "<key>CFBundleName</key><string>x</string>", true},
      {"not a string", "<key>CFBundleExecutable</key><integer>3</integer>", true},
      {"outside a bundle", nullptr, false},
  };
  // In each case relaunch_from has no usable bundle executable (no plist, no key, a non-string
  // value, or a folder that is not Contents/MacOS), so the given path is started and the standard
  // streams are inherited.
  for (const auto& c : cases) {
    Bundle b;
    // bin/vantorel does not sit in a Contents/MacOS folder, so no bundle lies above it.
    const std::string exe = c.in_bundle ? b.exe : b.t / "bin/vantorel";
    write_recorder(exe, b.gate, b.marker);
    if (c.plist) test::write_file(b.plist, plist_with(c.plist));
    EXPECT_EQ(relaunch_from(exe, {"a b"}, current_environment()), Relaunched::kRecordedExecutable)
        << c.name;
    EXPECT_FALSE(test::exists(b.marker)) << c.name;
    EXPECT_EQ(open_gate_and_read(b.gate, b.marker), exe + "\narg:a b\nfd0:" + own_stream(0) +
                                                        "\nfd1:" + own_stream(1) +
                                                        "\nfd2:" + own_stream(2) + "\n")
        << c.name;
  }
}

TEST(Relaunch, NewInstanceInheritsNoOtherDescriptor) {
  for (bool with_plist : {true, false}) {
    Bundle b;
    write_recorder(b.exe, b.gate, b.marker);
    if (with_plist)
      test::write_file(b.plist,
                       plist_with("<key>CFBundleExecutable</key><string>vantorel</string>"));
    // A descriptor this process holds open without close-on-exec, as libraries do.
    test::write_file(b.t / "held-open-by-the-old-process", "");
    // Opened without O_CLOEXEC and kept open by UniqueFd across relaunch_from, so it would show up
    // in the recorder's /proc listing if it leaked into the new instance.
    UniqueFd held(::open((b.t / "held-open-by-the-old-process").c_str(), O_RDONLY));
    ASSERT_TRUE(held.valid());
    relaunch_from(b.exe, {}, current_environment());
    open_gate_and_read(b.gate, b.marker);
    const std::string fds = test::read_file(b.marker + ".fds");
    // "0 ->" shows the listing really holds descriptor 0, so an empty or failed listing cannot
    // pass the check that follows.
    EXPECT_NE(fds.find("0 ->"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("held-open-by-the-old-process"), std::string::npos) << fds;
  }
}

TEST(Relaunch, NewInstanceGetsTheRecordedEnvironment) {
  for (bool with_plist : {true, false}) {
    Bundle b;
    write_recorder(b.exe, b.gate, b.marker);
    if (with_plist)
      test::write_file(b.plist,
                       plist_with("<key>CFBundleExecutable</key><string>vantorel</string>"));
    // Only these two entries are passed; PATH is copied from the test's own environment so the
    // recorder's sh can still find sleep, readlink, ls and tr.
    const Environment recorded{"PATH=" + std::string(std::getenv("PATH")), "VT_RECORDED=at start"};
    // Set by this process for itself after its start.
    setenv("VT_SET_LATER", "1", 1);
    relaunch_from(b.exe, {}, recorded);
    unsetenv("VT_SET_LATER");
    open_gate_and_read(b.gate, b.marker);
    const std::string env = test::read_file(b.marker + ".env");
    EXPECT_EQ(env, "PATH=" + std::string(std::getenv("PATH")) + "\nVT_RECORDED=at start\n")
        << with_plist;
  }
}

TEST(Relaunch, NothingRecordedStartsNothing) {
  EXPECT_EQ(relaunch_from("", {"x"}, current_environment()), Relaunched::kNothing);
}

// Only a string under CFBundleExecutable in a top-level dictionary yields a value; every other
// shape, unreadable or empty content, and a missing file all give nullopt.
TEST(InfoPlist, ReadsTheBundleExecutable) {
  test::TempDir t;
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> expected;
  } cases[] = {
      {"xml", plist_with("<key>CFBundleExecutable</key><string>vantorel</string>"), "vantorel"},
      {"missing key", plist_with("<key>CFBundleName</key><string>v</string>"), std::nullopt},
      {"not a string", plist_with("<key>CFBundleExecutable</key><true/>"), std::nullopt},
      {"not a dictionary", "<plist version=\"1.0\"><string>x</string></plist>", std::nullopt},
      {"garbage", "not a property list", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    test::write_file(t / "Info.plist", c.content);
    EXPECT_EQ(read_bundle_executable(t / "Info.plist"), c.expected) << c.name;
  }
  EXPECT_EQ(read_bundle_executable(t / "missing.plist"), std::nullopt);
}

// Builds a binary property list with libplist to show the reader also accepts the binary format;
// plist_to_bin allocates the buffer, which is freed with std::free once it has been copied into
// the file.
TEST(InfoPlist, ReadsBinaryPropertyLists) {
  test::TempDir t;
  plist_t dict = plist_new_dict();
  plist_dict_set_item(dict, "CFBundleExecutable", plist_new_string("bin-name"));
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(dict, &bin, &length);
  plist_free(dict);
  ASSERT_NE(bin, nullptr);
  test::write_file(t / "Info.plist", std::string(bin, length));
  std::free(bin);
  EXPECT_EQ(read_bundle_executable(t / "Info.plist"), std::optional<std::string>("bin-name"));
}

}  // namespace
}  // namespace vt
