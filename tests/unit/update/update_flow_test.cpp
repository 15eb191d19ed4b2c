/*
 * Tests update_question's text and the order of steps check_for_update takes, using a scripted
 * host. run_flow builds an UpdateHost whose callbacks append a step name to a FlowRun and return
 * answers taken from a Script, then runs check_for_update once. Dialog arguments are joined with
 * "|" into single strings, so one comparison checks the title, message and buttons together. The
 * step-order test covers each outcome: facility missing, failed check, no update, Later, and
 * failures at download, verification or install.
 */
#include "update/update_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

// The running version is fixed at "0.2.0", so every question head ends "(you have 0.2.0)".
AvailableUpdate offer(std::string version, std::optional<std::string> notes) {
  AvailableUpdate u;
  u.version = std::move(version);
  u.current_version = "0.2.0";
  u.notes = std::move(notes);
  return u;
}

// Leading and trailing blanks, including Unicode spaces and line separators, are trimmed from the
// notes. Notes that trim to nothing yield the head alone, with no blank-line separator.
// Indentation inside the notes survives: "\t- one\n  - two\n" loses the tab but keeps the two
// spaces before "- two".
TEST(UpdateQuestion, ComposesVersionsAndTrimmedNotes) {
  const std::string head = "Vantorel 0.2.1 is available (you have 0.2.0).";
  struct Case {
    const char* name;
    std::optional<std::string> notes;
    std::string want;
  } cases[] = {
      {"no notes", std::nullopt, head},
      {"empty notes", "", head},
      {"blank notes", " \t\r\n \n", head},
      {"Unicode blanks only", "\u00a0\u2003\u3000", head},
      {"plain notes", "Fixes the window size.", head + "\n\nFixes the window size."},
      {"blank lines around", "\n\n  \nFirst line\n\nSecond line\n\n \n",
       head + "\n\nFirst line\n\nSecond line"},
      {"inner indentation kept", "\t- one\n  - two\n", head + "\n\n- one\n  - two"},
      {"non-breaking space around", "\u00a0Notes\u2028", head + "\n\nNotes"},
  };
  for (const auto& c : cases) EXPECT_EQ(update_question(offer("0.2.1", c.notes)), c.want) << c.name;
}

TEST(UpdateQuestion, ShowsTheCanonicalVersionAndPreRelease) {
  // check_release hands over the canonical text: a manifest's leading "v" is gone.
  EXPECT_EQ(update_question(offer("0.3.0-beta.2+build.7", std::nullopt)),
            "Vantorel 0.3.0-beta.2+build.7 is available (you have 0.2.0).");
}

/// A host that records what the flow did, in order, with scripted answers.
struct Script {
  // Every field defaults to the success path, so an empty Script runs through install and
  // relaunch.
  bool facility = true;
  // Selects one of check_release's three results: an error, an empty optional, or an offer.
  enum { kCheckFails, kNoUpdate, kUpdate } check = kUpdate;
  bool accept = true;
  bool download_ok = true;
  bool verify_ok = true;
  bool install_ok = true;
  /// Where a failed install left the previous bundle when it could not put it
  /// back; empty: it did put it back.
  std::string previous_left_at = "";
};

// steps is the ordered record of calls. installed and verified hold the archive path each callback
// received, and stay empty when that callback never runs.
struct FlowRun {
  std::vector<std::string> steps;
  std::string asked, told, installed, verified;
};

// Every lambda captures r and s by reference, which holds only because check_for_update runs and
// returns inside this function.
FlowRun run_flow(const Script& s) {
  FlowRun r;
  const std::string archive = "/downloads/update.tar.gz";
  const UpdateHost host{
      .updater = [&]() -> Expected<Updater> {
        r.steps.push_back("updater");
        if (!s.facility) return Unexpected("no endpoint");
        return Updater{
            .check_release = [&]() -> Expected<std::optional<AvailableUpdate>> {
              r.steps.push_back("check");
              if (s.check == Script::kCheckFails) return Unexpected("status 500");
              // An empty optional is a successful check with nothing newer, unlike the error
              // above, so the flow still stamps the check.
              if (s.check == Script::kNoUpdate) return std::optional<AvailableUpdate>();
              return std::optional<AvailableUpdate>(offer("0.2.1", "\n Notes \n"));
            },
            .download_update = [&](const AvailableUpdate& u) -> Expected<DownloadedArchive> {
              r.steps.push_back("download " + u.version);
              if (!s.download_ok) return Unexpected("signature does not match");
              return DownloadedArchive(archive);
            },
            .verify_signature = [&](const DownloadedArchive& a,
                                    const AvailableUpdate& u) -> Expected<Verified> {
              r.steps.push_back("verify " + u.version);
              r.verified = a.path();
              if (!s.verify_ok) return Unexpected("signature does not match");
              return Verified{};
            },
            .install_update = [&](const DownloadedArchive& a) -> InstallResult {
              r.steps.push_back("install");
              r.installed = a.path();
              // A non-empty previous_left_at takes precedence over install_ok and returns the
              // error together with the place where the old bundle was left.
              if (!s.previous_left_at.empty())
                return InstallResult(Unexpected("rename failed"), s.previous_left_at);
              if (!s.install_ok) return Unexpected("rename failed");
              return std::monostate{};
            },
        };
      },
      .remember_check = [&] { r.steps.push_back("stamp"); },
      .stop_server = [&] { r.steps.push_back("stop server"); },
      .ask =
          [&](std::string_view title, std::string message, std::string_view ok,
              std::string_view cancel) {
            r.steps.push_back("ask");
            r.asked = std::string(title) + "|" + message + "|" + std::string(ok) + "|" +
                      std::string(cancel);
            return s.accept;
          },
      .tell =
          [&](std::string_view title, std::string message) {
            r.steps.push_back("tell");
            r.told = std::string(title) + "|" + message;
          },
      .relaunch_app = [&] { r.steps.push_back("relaunch"); },
  };
  check_for_update(host);
  // The archive passed to verify and install must be the one download returned.
  EXPECT_TRUE(r.installed.empty() || r.installed == archive);
  EXPECT_TRUE(r.verified.empty() || r.verified == archive);
  return r;
}

using Steps = std::vector<std::string>;

TEST(CheckForUpdate, StepsInOrderForEveryOutcome) {
  // A warning is expected as the title "Update" followed by the shared message constant.
  const std::string downloaded = "Update|" + std::string(kDownloadFailedText);
  const std::string install_failed = "Update|" + std::string(kInstallFailedText);
  // These are the steps common to every case that reaches the dialog: the stamp lands after a
  // successful check and before asking.
  const Steps asked = {"updater", "check", "stamp", "ask"};
  auto then = [&](Steps more) {
    Steps s = asked;
    s.insert(s.end(), more.begin(), more.end());
    return s;
  };
  struct Case {
    const char* name;
    Script script;
    Steps want;
    // Empty means tell was never called, since FlowRun::told starts empty.
    std::string told;
  } cases[] = {
      {"facility unavailable", {.facility = false}, {"updater"}, ""},
      {"check fails: no stamp", {.check = Script::kCheckFails}, {"updater", "check"}, ""},
      {"no newer release: stamp only",
       {.check = Script::kNoUpdate},
       {"updater", "check", "stamp"},
       ""},
      {"Later", {.accept = false}, asked, ""},
      {"download or signature fails: server kept, no restart",
       {.download_ok = false},
       then({"download 0.2.1", "tell"}),
       downloaded},
      {"second signature check fails: warning, then restart",
       {.verify_ok = false},
       then({"download 0.2.1", "stop server", "verify 0.2.1", "tell", "relaunch"}),
       install_failed},
      {"install fails: warning, then restart",
       {.install_ok = false},
       then({"download 0.2.1", "stop server", "verify 0.2.1", "install", "tell", "relaunch"}),
       install_failed},
      {"install fails and the previous version is elsewhere: the warning says where",
       {.install_ok = false, .previous_left_at = "/home/u/Vantorel (previous version).app"},
       then({"download 0.2.1", "stop server", "verify 0.2.1", "install", "tell", "relaunch"}),
       "Update|The update could not be installed, and the previous version could not be put "
       "back in its place. It is now at /home/u/Vantorel (previous version).app."},
      {"installed: restart without a warning",
       {},
       then({"download 0.2.1", "stop server", "verify 0.2.1", "install", "relaunch"}),
       ""},
  };
  // Each case runs a fresh flow. Note the contrast: a download failure tells without stopping the
  // server or relaunching, whereas any failure after "stop server" still ends in "relaunch".
  for (const auto& c : cases) {
    const FlowRun r = run_flow(c.script);
    EXPECT_EQ(r.steps, c.want) << c.name;
    EXPECT_EQ(r.told, c.told) << c.name;
  }
}

TEST(CheckForUpdate, AsksWithTheQuestionTextsAndButtons) {
  // Declining ends the flow right after ask, and the scripted notes "\n Notes \n" appear trimmed
  // to "Notes".
  const FlowRun r = run_flow({.accept = false});
  EXPECT_EQ(r.asked,
            "Update available|Vantorel 0.2.1 is available (you have 0.2.0).\n\nNotes|"
            "Install and restart|Later");
}

}  // namespace
}  // namespace vt
