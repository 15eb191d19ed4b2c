// The packaging and release scripts end to end: a bundle made from a build
// folder, released as a signed archive with its manifest, checked with minisign
// and installed over a running bundle.

#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "install/admin_script.h"
#include "install/info_plist.h"
#include "install/install_update.h"
#include "install/spawn.h"
#include "install_test_support.h"

namespace vt {
namespace {

/// Runs a bash command line; its exit status (-1 when it did not exit).
int bash(const std::string& command) {
  // kInherited lets the scripts' output reach the test's own output unless the command line
  // redirects it; the result is a raw wait status, decoded only when the child exited normally.
  auto status = run_and_wait({"/bin/bash", "-c", command}, Streams::kInherited);
  // A child ended by a signal, or a run_and_wait with no status, both map to -1, which no case
  // expects.
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// VT_SOURCE_DIR comes from the build, so the scripts run straight from the source tree.
const std::string kScripts = std::string(VT_SOURCE_DIR) + "/scripts/";

/// A build folder of `version` with stand-ins for the three programs.
void fake_build(const std::string& build, const std::string& version = "0.3.0") {
  // The main program is a real sh script, so after an install its content can be compared byte for
  // byte; the other programs only need to exist with their modes.
  test::write_file(build + "/vantorel", "#!/bin/sh\necho new\n", 0755);
  test::write_file(build + "/vantorel-shell", "window program", 0755);
  test::write_file(build + "/vantorel-exchange", "helper", 0755);
  // package.sh takes the version from this file when none is given, and refuses a version argument
  // that differs from it.
  test::write_file(build + "/version", version + "\n");
  test::write_file(build + "/vantorel-update.so", "update module", 0755);
}

TEST(PackageScript, RefusesBadInput) {
  test::TempDir t;
  fake_build(t / "build");
  // Only the main program and a version, so the script must notice the missing window program and
  // exchange helper.
  test::write_file(t / "half/vantorel", "x", 0755);  // no window program, no exchange helper
  test::write_file(t / "half/version", "0.3.0");
  fake_build(t / "unversioned");
  std::filesystem::remove(t / "unversioned/version");
  // Exit code 2 marks bad arguments (a malformed or mismatched version, or none at all) and 1 a
  // build folder lacking files; in every case no bundle may appear in out.
  struct Case {
    const char* name;
    std::string args;
    int code;
  } cases[] = {
      {"not a version", sh_quote(t / "build") + " " + sh_quote(t / "out") + " '1.2'", 2},
      {"markup as version", sh_quote(t / "build") + " " + sh_quote(t / "out") + " '1.0.0<x>'", 2},
      {"missing programs", sh_quote(t / "half") + " " + sh_quote(t / "out"), 1},
      {"another version than the build's",
       sh_quote(t / "build") + " " + sh_quote(t / "out") + " 0.3.1", 2},
      {"build without its version", sh_quote(t / "unversioned") + " " + sh_quote(t / "out"), 1},
      {"no arguments", "", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bash("bash " + kScripts + "package.sh " + c.args + " 2>/dev/null"), c.code) << c.name;
    EXPECT_FALSE(test::exists(t / "out/Vantorel.app")) << c.name;
  }
}

TEST(ReleaseScripts, PackageReleaseVerifyInstall) {
  test::TempDir t;
  fake_build(t / "build");
  // The version comes from the build.
  ASSERT_EQ(bash("bash " + kScripts + "package.sh " + sh_quote(t / "build") + " " +
                 sh_quote(t / "out") + " >/dev/null"),
            0);
  // The assembled bundle must name its executable and version in Info.plist, hold a non-empty
  // executable node that the build folder does not contain, and keep the build's programs with
  // their modes.
  const std::string made = t / "out/Vantorel.app";
  EXPECT_EQ(read_bundle_executable(made + "/Contents/Info.plist"),
            std::optional<std::string>("vantorel"));
  EXPECT_NE(test::read_file(made + "/Contents/Info.plist").find("<string>0.3.0</string>"),
            std::string::npos);
  EXPECT_EQ(test::mode_of(made + "/Contents/MacOS/node"), 0755u);
  EXPECT_GT(std::filesystem::file_size(made + "/Contents/MacOS/node"), 0u);
  EXPECT_TRUE(test::exists(made + "/Contents/MacOS/vantorel-exchange"));
  EXPECT_EQ(test::read_file(made + "/Contents/MacOS/vantorel-shell"), "window program");
  EXPECT_EQ(test::mode_of(made + "/Contents/MacOS/vantorel-shell"), 0755u);
  EXPECT_EQ(test::read_file(made + "/Contents/MacOS/vantorel-update.so"), "update module");
  EXPECT_TRUE(test::exists(made + "/Contents/Resources/icon.icns"));

  // -G makes a key pair and -W skips the password, writing pub and sec into the temporary folder
  // so release.sh can sign without asking.
  ASSERT_EQ(bash("cd " + sh_quote(t.path()) + " && minisign -G -W -p pub -s sec >/dev/null"), 0);
  // The URL and notes carry &, quotes, spaces and a newline, so the test shows they reach the JSON
  // manifest unaltered by the shell or the encoding.
  const std::string url = "https://downloads.example/v/Vantorel.app.tar.gz?a=1&b='2'";
  ASSERT_EQ(bash("bash " + kScripts + "release.sh " + sh_quote(made) + " " + sh_quote(t / "rel") +
                 " 0.3.0 " + sh_quote(url) + " linux-x86_64-app " + sh_quote(t / "sec") +
                 " '  Fixes \"quotes\"\n' >/dev/null"),
            0);

  auto manifest = nlohmann::json::parse(test::read_file(t / "rel/latest.json"));
  EXPECT_EQ(manifest["version"], "0.3.0");
  EXPECT_EQ(manifest["notes"], "  Fixes \"quotes\"\n");
  EXPECT_TRUE(manifest["pub_date"].is_string());
  const auto& entry = manifest["platforms"]["linux-x86_64-app"];
  EXPECT_EQ(entry["url"], url);
  // The manifest's signature, decoded, verifies the archive with the public key
  // and binds the version in its trusted comment.
  test::write_file(t / "sig.b64", entry["signature"].get<std::string>());
  // -x names the signature file and -m the archive; minisign writes the trusted comment to
  // verified, which must hold "version:0.3.0".
  ASSERT_EQ(bash("cd " + sh_quote(t.path()) +
                 " && base64 -d sig.b64 > sig && minisign -V -p pub -x sig"
                 " -m rel/Vantorel.app.tar.gz > verified"),
            0);
  EXPECT_NE(test::read_file(t / "verified").find("\tversion:0.3.0"), std::string::npos);

  // The archive installs over a running bundle.
  const std::string bundle = t / "apps/Vantorel.app";
  // The old bundle's executable reads "old", so the checks below show the new one took its place.
  test::make_bundle(bundle, "old");
  const std::string archive = test::read_file(t / "rel/Vantorel.app.tar.gz");
  InstallOptions o;
  // The working folders go into apps itself, so the final check that apps holds only the bundle
  // also shows they were removed.
  o.temp_dir = t / "apps";
  // The archive is read as a string and viewed as bytes through std::span, which does not copy, to
  // match install_update's parameter.
  auto r = install_update(
      std::span(reinterpret_cast<const unsigned char*>(archive.data()), archive.size()),
      bundle + "/Contents/MacOS/vantorel", o);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(test::read_file(bundle + "/Contents/MacOS/vantorel"), "#!/bin/sh\necho new\n");
  // Equal sizes of node in the installed and the packaged bundle show the binary came through the
  // archive whole.
  EXPECT_EQ(std::filesystem::file_size(bundle + "/Contents/MacOS/node"),
            std::filesystem::file_size(made + "/Contents/MacOS/node"));
  EXPECT_EQ(test::names_in(t / "apps"), std::set<std::string>{"Vantorel.app"});
}

TEST(ReleaseScript, RefusesAVersionOtherThanTheBundles) {
  test::TempDir t;
  fake_build(t / "build", "0.2.0");
  ASSERT_EQ(bash("bash " + kScripts + "package.sh " + sh_quote(t / "build") + " " +
                 sh_quote(t / "out") + " >/dev/null"),
            0);
  ASSERT_EQ(bash("cd " + sh_quote(t.path()) + " && minisign -G -W -p pub -s sec >/dev/null"), 0);
  // release.sh checks the requested version against the bundle's Info.plist: a mismatch exits 2, a
  // plist without a version exits 1, and neither creates the release folder.
  auto release = [&](const std::string& version) {
    return bash("bash " + kScripts + "release.sh " + sh_quote(t / "out/Vantorel.app") + " " +
                sh_quote(t / "rel") + " " + version +
                " https://downloads.example/Vantorel.app.tar.gz linux-x86_64-app " +
                sh_quote(t / "sec") + " >/dev/null 2>&1");
  };
  // A 0.2.0 build released as 0.2.1 would be offered again after every install.
  EXPECT_EQ(release("0.2.1"), 2);
  EXPECT_FALSE(test::exists(t / "rel"));
  // An empty property list, so the script finds no version at all.
  test::write_file(t / "out/Vantorel.app/Contents/Info.plist", "<plist/>");
  EXPECT_EQ(release("0.2.0"), 1) << "an Info.plist without a version";
  EXPECT_FALSE(test::exists(t / "rel"));
}

}  // namespace
}  // namespace vt
