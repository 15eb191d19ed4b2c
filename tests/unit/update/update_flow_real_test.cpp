// The update flow with the real self-update facility: a Node endpoint, real
// minisign signatures and a real bundle replaced on disk. Only the dialogs, the
// server stop and the restart are recorded instead of performed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "unit/update/minisign_fixture.h"
#include "update/update_flow.h"
#include "update/updater.h"

namespace vt {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Host callbacks in the order they were called, plus the last question text shown.
struct Recorded {
  std::vector<std::string> steps;
  std::string question;
};

// Every callback records a step instead of acting, and ask always answers yes. The callbacks
// capture r by reference, so r must outlive the returned host.
UpdateHost recording_host(Recorded& r, std::function<Expected<Updater>()> updater) {
  return UpdateHost{
      .updater = std::move(updater),
      .remember_check = [&r] { r.steps.push_back("stamp"); },
      .stop_server = [&r] { r.steps.push_back("stop server"); },
      .ask =
          [&r](std::string_view, std::string message, std::string_view, std::string_view) {
            r.steps.push_back("ask");
            r.question = std::move(message);
            return true;
          },
      .tell = [&r](std::string_view, std::string message) { r.steps.push_back("tell " + message); },
      .relaunch_app = [&r] { r.steps.push_back("relaunch"); },
  };
}

/// A bundle folder whose program file holds `content`.
void make_bundle(const std::string& bundle, const std::string& content) {
  // Also creates the bundle folder itself, so a fresh path works.
  fs::create_directories(bundle + "/Contents/MacOS");
  test::write_file(bundle + "/Contents/Info.plist", "<plist/>");
  test::write_file(bundle + "/Contents/MacOS/vantorel", content);
}

// Each case installs into a fresh bundle holding "old program". Only the release key's signature
// leads to stopping the server, relaunching and the new program. A foreign signature ends with the
// download-failed message and leaves the bundle untouched.
TEST(UpdateFlowWithFacility, ReplacesTheBundleOnlyWithAVerifiedArchive) {
  test::TempDir dir;
  test::Minisign ms;
  const std::string key = ms.make_key("release");
  // The stranger's key pair exists only so it can sign; the updater is never given its public key.
  ms.make_key("stranger");

  make_bundle(dir / "release/Vantorel.app", "new program");
  ASSERT_EQ(
      test::run({"tar", "-C", dir / "release", "-czf", dir / "release.tar.gz", "Vantorel.app"}), 0);
  const std::string archive = test::read_file(dir / "release.tar.gz");
  // One file server serves the archive for both cases; each case gets its own manifest endpoint.
  test::EndpointServer files(
      json{{"/release.tar.gz", {{"status", 200}, {"file", dir / "release.tar.gz"}}}});

  struct Case {
    const char* name;
    std::string signed_by;
    std::vector<std::string> steps;
    std::string program_after;
  } cases[] = {
      {"signed by the release key",
       "release",
       {"stamp", "ask", "stop server", "relaunch"},
       "new program"},
      {"signed by another key",
       "stranger",
       {"stamp", "ask", "tell " + std::string(kDownloadFailedText)},
       "old program"},
  };
  for (const auto& c : cases) {
    // A separate bundle per case so the first case's install cannot affect the second.
    const std::string bundle = dir / (std::string("apps-") + c.signed_by + "/Vantorel.app");
    make_bundle(bundle, "old program");
    // The signature's trusted comment names 0.2.1 while the manifest says "v0.2.1"; the notes
    // carry blank lines and spaces that the expected question no longer shows.
    const json manifest = {{"version", "v0.2.1"},
                           {"notes", "\n  Faster start.  \n\n"},
                           {"platforms",
                            {{"linux-x86_64-app",
                              {{"url", files.url("/release.tar.gz")},
                               {"signature", ms.sign(c.signed_by, archive, "version:0.2.1")}}}}}};
    test::EndpointServer endpoint(json{{"/latest.json", {{"status", 200}, {"json", manifest}}}});
    const json plugins = {
        {"updater", {{"endpoints", {endpoint.url("/latest.json")}}, {"pubkey", key}}}};

    Recorded r;
    check_for_update(recording_host(r, [&] {
      InstallOptions options;
      // Elevation always fails, so the install must succeed without it.
      options.run_as_admin = [](const std::string&) -> Expected<std::monostate> {
        return Unexpected("no administrator here");
      };
      options.temp_dir = dir.path();
      return make_updater(plugins, bundle + "/Contents/MacOS/vantorel", options);
    }));
    EXPECT_EQ(r.steps, c.steps) << c.name;
    EXPECT_EQ(r.question, "Vantorel 0.2.1 is available (you have 0.2.0).\n\nFaster start.")
        << c.name;
    EXPECT_EQ(test::read_file(bundle + "/Contents/MacOS/vantorel"), c.program_after) << c.name;
  }
}

// The download must land beside the bundle, not in the configured temporary folder, even when that
// folder is on another file system.
TEST(UpdateFlowWithFacility, DownloadsOntoTheBundlesFileSystem) {
  // A temporary folder on another file system (a tmpfs is memory): the archive
  // goes where the install unpacks it, beside the bundle.
  test::TempDir dir;
  std::string other_fs = "/dev/shm/vt-test-XXXXXX";
  struct stat shm_st {
  }, dir_st{};
  // Without a separate device the test could not tell the two places apart, so it is skipped.
  if (::stat("/dev/shm", &shm_st) != 0 || ::stat(dir.path().c_str(), &dir_st) != 0 ||
      shm_st.st_dev == dir_st.st_dev)
    GTEST_SKIP() << "/dev/shm is missing or on the test folder's file system";
  // mkdtemp rewrites the X characters in place inside other_fs's buffer.
  ASSERT_NE(::mkdtemp(other_fs.data()), nullptr);
  // Removes the folder even when an assertion ends the test early.
  struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd() { fs::remove_all(path); }
  } remove_other{other_fs};

  test::Minisign ms;
  const std::string key = ms.make_key("release");
  make_bundle(dir / "release/Vantorel.app", "new program");
  ASSERT_EQ(
      test::run({"tar", "-C", dir / "release", "-czf", dir / "release.tar.gz", "Vantorel.app"}), 0);
  test::EndpointServer files(
      json{{"/release.tar.gz", {{"status", 200}, {"file", dir / "release.tar.gz"}}}});
  const json manifest = {
      {"version", "0.2.1"},
      {"platforms",
       {{"linux-x86_64-app",
         {{"url", files.url("/release.tar.gz")},
          {"signature",
           ms.sign("release", test::read_file(dir / "release.tar.gz"), "version:0.2.1")}}}}}};
  test::EndpointServer endpoint(json{{"/latest.json", {{"status", 200}, {"json", manifest}}}});
  const json plugins = {
      {"updater", {{"endpoints", {endpoint.url("/latest.json")}}, {"pubkey", key}}}};
  const std::string apps = dir / "apps";
  make_bundle(apps + "/Vantorel.app", "old program");

  Recorded r;
  UpdateHost host = recording_host(r, [&] {
    InstallOptions options;
    options.temp_dir = other_fs;
    return make_updater(plugins, apps + "/Vantorel.app/Contents/MacOS/vantorel", options);
  });
  // Between the download and the install: where does the archive lie?
  std::set<std::string> beside_at_stop, temp_at_stop;
  // Replacing the recorder's stop_server with a snapshot of both folders is why "stop server" is
  // missing from the expected steps.
  host.stop_server = [&] {
    beside_at_stop = test::names_in(apps);
    temp_at_stop = test::names_in(other_fs);
  };
  check_for_update(host);
  EXPECT_EQ(r.steps, (std::vector<std::string>{"stamp", "ask", "relaunch"}));
  // The message dereferences begin() only when the expectation fails, that is when the set is not
  // empty.
  EXPECT_TRUE(temp_at_stop.empty()) << *temp_at_stop.begin();
  // The bundle plus exactly one download file.
  ASSERT_EQ(beside_at_stop.size(), 2u);
  beside_at_stop.erase("Vantorel.app");
  // rfind with position 0 is a prefix test.
  EXPECT_EQ(beside_at_stop.begin()->rfind("bundle-download-", 0), 0u) << *beside_at_stop.begin();
  EXPECT_EQ(test::read_file(apps + "/Vantorel.app/Contents/MacOS/vantorel"), "new program");
  // After the install, the download file beside the bundle is gone.
  EXPECT_EQ(test::names_in(apps), std::set<std::string>{"Vantorel.app"});
  EXPECT_TRUE(test::names_in(other_fs).empty());
}

// When make_updater fails, check_for_update must record nothing: no stamp and no dialog.
TEST(UpdateFlowWithFacility, UnavailableWithoutEndpointOrExecutable) {
  const json usable = {
      {"updater", {{"endpoints", {"http://127.0.0.1:9/latest.json"}}, {"pubkey", "a2V5"}}}};
  struct Case {
    const char* name;
    json plugins;
    std::optional<std::string> exe;
    const char* error;
  } cases[] = {
      {"no endpoint",
       {{"updater", {{"endpoints", json::array()}, {"pubkey", "a2V5"}}}},
       "/x/vantorel",
       "no update endpoint"},
      {"no updater settings", json::object(), "/x/vantorel", "updater"},
      {"executable path unknown", usable, std::nullopt, "executable"},
      {"executable path empty", usable, "", "executable"},
      {"executable outside a bundle", usable, "/usr/local/bin/vantorel", "Contents/MacOS"},
  };
  for (const auto& c : cases) {
    auto u = make_updater(c.plugins, c.exe);
    ASSERT_FALSE(u.ok()) << c.name;
    EXPECT_NE(u.error().find(c.error), std::string::npos) << c.name << ": " << u.error();

    // The flow then ends at once: nothing stamped, nothing shown.
    Recorded r;
    // The updater factory is the only thing that differs from a normal run, so any recorded step
    // would come from the flow itself.
    check_for_update(recording_host(r, [&] { return make_updater(c.plugins, c.exe); }));
    EXPECT_TRUE(r.steps.empty()) << c.name;
  }
}

TEST(UpdateFlowWithFacility, UnreachableEndpointStampsNothing) {
  // Port 9 (discard) on the loopback has no listener here: the connection is refused.
  const json plugins = {
      {"updater", {{"endpoints", {"http://127.0.0.1:9/latest.json"}}, {"pubkey", "a2V5"}}}};
  test::TempDir dir;
  const std::string bundle = dir / "Vantorel.app";
  make_bundle(bundle, "old program");
  Recorded r;
  check_for_update(recording_host(
      r, [&] { return make_updater(plugins, bundle + "/Contents/MacOS/vantorel"); }));
  // A refused connection leaves the stamp unwritten and shows nothing, so the next start tries
  // again.
  EXPECT_TRUE(r.steps.empty());
}

}  // namespace
}  // namespace vt
