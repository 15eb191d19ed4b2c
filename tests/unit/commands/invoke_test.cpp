/*
 * Runs handle_invoke end to end. Each call builds an InvokeCall with window and web view "main"
 * and hands it the default authority, a FakeShell, an EventBus and a log stream. The answer has no
 * value when the invoke key is wrong. Otherwise it holds either the command's JSON or an error
 * text for the page. The shell and the bus are fixture members, so the state they keep carries
 * from one call to the next within a test, and the event tests rely on this.
 */
#include "commands/invoke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "fake_shell.h"

namespace vt {
namespace {

// The fixture's InvokeKey holds this text. A call that carries any other text gets no answer.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kStartPage = "vantorel://localhost";
constexpr const char* kServerPage = "http://127.0.0.1:41234/";
// The document number that each call sends unless it passes its own; event deliveries carry it
// back.
constexpr std::uint64_t kDocument = 0x5eed0001;

class Invoke : public ::testing::Test {
 protected:
  // A fresh authority for each test. If building it fails, the assert ends the test before any
  // call uses an empty pointer.
  void SetUp() override {
    auto made = make_command_authority();
    ASSERT_TRUE(made.ok()) << made.error();
    authority = std::move(*made);
  }

  // The defaults make a correctly keyed call from window "main" in kDocument. A test overrides
  // only the part it checks; the web-view label is always "main".
  InvokeAnswer call(const std::string& command_key, const std::string& url,
                    nlohmann::json args = nlohmann::json::object(), std::string invoke_key = kKey,
                    std::string window = "main", std::uint64_t document = kDocument) {
    InvokeEnv env{
        .authority = *authority, .key = key, .shell = shell, .events = events, .log = log};
    InvokeCall c{.invoke_key = std::move(invoke_key),
                 .command_key = command_key,
                 .args = std::move(args),
                 .window_label = std::move(window),
                 .webview_label = "main",
                 .page_url = url,
                 .document = document};
    return handle_invoke(c, env);
  }

  std::shared_ptr<const CommandAuthority> authority;
  InvokeKey key{kKey};
  FakeShell shell;
  EventBus events;
  // handle_invoke writes its log lines here. Refused and failing commands write nothing, and a
  // wrong invoke key writes exactly one line.
  std::ostringstream log;
};

// Errors a page sees, in the order the steps decide them.
TEST_F(Invoke, ErrorTexts) {
  // The rows fix the order of the checks. A __vt_channel key is an unknown plugin even from the
  // server page, so that check comes before the ACL. tray|new passes the ACL from the start page
  // and then fails as an unknown plugin. resources|close passes the ACL and fails on its missing
  // "rid". An unknown module, such as nomodule, is refused by the ACL.
  struct Case {
    const char* key;
    const char* url;
    const char* error;
  } cases[] = {
      {"plugin:window|set_title", kStartPage, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:webview|print", kStartPage, "Command plugin:webview|print not allowed by ACL"},
      {"plugin:app|exit", kStartPage, "Command plugin:app|exit not allowed by ACL"},
      {"plugin:window|start_dragging", kStartPage,
       "Command plugin:window|start_dragging not allowed by ACL"},
      {"plugin:window|titel", kStartPage, "Command plugin:window|titel not allowed by ACL"},
      {"plugin:dialog|message", kStartPage, "Command plugin:dialog|message not allowed by ACL"},
      {"plugin:updater|install", kStartPage, "Command plugin:updater|install not allowed by ACL"},
      {"plugin:nomodule|x", kStartPage, "Command plugin:nomodule|x not allowed by ACL"},
      {"plugin:tray|new", kStartPage, "plugin tray not found"},
      {"plugin:resources|close", kStartPage, "command close needs a number \"rid\""},
      {"plugin:webview|internal_toggle_devtools", kStartPage,
       "the developer tools are switched off"},
      {"plugin:webview|internal_toggle_devtools", kServerPage,
       "Command plugin:webview|internal_toggle_devtools not allowed by ACL"},
      {"plugin:resources|close", kServerPage, "Command plugin:resources|close not allowed by ACL"},
      {"plugin:menu|new", kStartPage, "Command new not found"},
      {"plugin:window|activity_name", kStartPage, "Command activity_name not found"},
      {"greet", kStartPage, "Command greet not found"},
      {"", kStartPage, "Command  not found"},
      {"plugin:__vt_channel|fetch", kStartPage, "plugin __vt_channel not found"},
      {"plugin:__vt_channel|fetch", kServerPage, "plugin __vt_channel not found"},
      {"plugin:app|version", kServerPage, "Command plugin:app|version not allowed by ACL"},
      {"plugin:window|title", kServerPage, "Command plugin:window|title not allowed by ACL"},
      {"plugin:window|internal_toggle_maximize", kServerPage,
       "Command plugin:window|internal_toggle_maximize not allowed by ACL"},
      {"plugin:window|title", "about:blank", "Command plugin:window|title not allowed by ACL"},
      {"plugin:tray|new", kServerPage, "Command plugin:tray|new not allowed by ACL"},
      {"greet", kServerPage, "Command greet not allowed by ACL"},
  };
  for (const auto& c : cases) {
    InvokeAnswer a = call(c.key, c.url);
    ASSERT_TRUE(a.has_value()) << c.key;
    // A value must be present, meaning the invoke key was accepted. It must hold an error, and the
    // text must match exactly.
    ASSERT_FALSE(a->ok()) << c.key << " from " << c.url;
    EXPECT_EQ(a->error(), c.error) << c.key << " from " << c.url;
  }
  // None of the refused or failing calls above wrote to the log.
  EXPECT_EQ(log.str(), "");
}

// The key goes into the error text byte for byte, a NUL and what follows it included.
TEST_F(Invoke, KeysWithANulByteComeBackWhole) {
  using namespace std::string_literals;
  // std::string with the s suffix keeps the NUL and the bytes after it. A plain const char* would
  // end the key at the NUL.
  struct Case {
    std::string key;
    const char* url;
    std::string error;
  } cases[] = {
      {"plugin:window|ti\0tle"s, kServerPage, "Command plugin:window|ti\0tle not allowed by ACL"s},
      {"plugin:window|ti\0tle"s, kStartPage, "Command plugin:window|ti\0tle not allowed by ACL"s},
      {"greet\0more"s, kStartPage, "Command greet\0more not found"s},
      {"greet\0more"s, kServerPage, "Command greet\0more not allowed by ACL"s},
  };
  for (const auto& c : cases) {
    InvokeAnswer a = call(c.key, c.url);
    ASSERT_TRUE(a.has_value() && !a->ok()) << c.key;
    EXPECT_EQ(a->error(), c.error);
  }
}

// No command of the shell makes a resource, so no resource id is open.
TEST_F(Invoke, ResourcesCloseNamesTheIdItCannotClose) {
  // "rid" must be an unsigned 32-bit integer. 0 and 4294967295 get through to the lookup and are
  // reported as not open. -1, 4294967296, a string or a missing field fail the argument check
  // first.
  struct Case {
    nlohmann::json args;
    const char* error;
  } cases[] = {
      {{{"rid", 0}}, "resource id 0 is not open"},
      {{{"rid", 4294967295u}}, "resource id 4294967295 is not open"},
      {{{"rid", -1}}, "command close needs a number \"rid\""},
      {{{"rid", 4294967296u}}, "command close needs a number \"rid\""},
      {{{"rid", "7"}}, "command close needs a number \"rid\""},
      {nlohmann::json::object(), "command close needs a number \"rid\""},
  };
  for (const auto& c : cases) {
    InvokeAnswer a = call("plugin:resources|close", kStartPage, c.args);
    ASSERT_TRUE(a.has_value() && !a->ok()) << c.args.dump();
    EXPECT_EQ(a->error(), c.error) << c.args.dump();
  }
}

// While devtools_allowed is false, the shell refuses and its state stays closed. Once devtools are
// allowed, each call flips devtools_open. The server page is stopped by the ACL, so the state does
// not change.
TEST_F(Invoke, ToggleDevtoolsActsOnTheCallingWebViewWhenItAllowsThem) {
  EXPECT_EQ(call("plugin:webview|internal_toggle_devtools", kStartPage)->error(),
            "the developer tools are switched off");
  EXPECT_FALSE(shell.devtools_open);
  shell.devtools_allowed = true;
  ASSERT_TRUE(call("plugin:webview|internal_toggle_devtools", kStartPage)->ok());
  EXPECT_TRUE(shell.devtools_open);
  ASSERT_TRUE(call("plugin:webview|internal_toggle_devtools", kStartPage)->ok());
  EXPECT_FALSE(shell.devtools_open);
  EXPECT_FALSE(call("plugin:webview|internal_toggle_devtools", kServerPage)->ok());
  EXPECT_FALSE(shell.devtools_open);
}

// The window rows read FakeShell::main. is_maximized and is_fullscreen are false because the
// snapshot sets neither.
TEST_F(Invoke, WindowQueriesFromTheStartPage) {
  struct Case {
    const char* key;
    nlohmann::json want;
  } cases[] = {
      {"plugin:window|title", "Vantorel"},
      {"plugin:window|inner_size", {{"width", 1440}, {"height", 900}}},
      {"plugin:window|outer_size", {{"width", 1440}, {"height", 937}}},
      {"plugin:window|inner_position", {{"x", 10}, {"y", 47}}},
      {"plugin:window|outer_position", {{"x", 10}, {"y", 10}}},
      {"plugin:window|scale_factor", 2.0},
      {"plugin:window|is_visible", true},
      {"plugin:window|is_resizable", true},
      {"plugin:window|is_maximized", false},
      {"plugin:window|is_fullscreen", false},
      {"plugin:app|name", "Vantorel"},
      {"plugin:app|version", "0.2.0"},
      {"plugin:app|identifier", "com.quellwick.vantorel"},
      {"plugin:app|shell_version", "0.2.0"},
  };
  for (const auto& c : cases) {
    InvokeAnswer a = call(c.key, kStartPage);
    ASSERT_TRUE(a.has_value() && a->ok()) << c.key << ": " << (a && !a->ok() ? a->error() : "");
    // The first dereference opens the optional answer, the second the result inside it, which
    // gives the JSON value.
    EXPECT_EQ(**a, c.want) << c.key;
  }
}

TEST_F(Invoke, ToggleMaximizeActsOnTheCallingWindow) {
  ASSERT_TRUE(call("plugin:window|internal_toggle_maximize", kStartPage)->ok());
  EXPECT_TRUE(shell.main.maximized);
  // The query sees the change made by the toggle just before it, since both go to the same shell.
  EXPECT_EQ(**call("plugin:window|is_maximized", kStartPage), true);
  ASSERT_TRUE(call("plugin:window|internal_toggle_maximize", kStartPage)->ok());
  EXPECT_FALSE(shell.main.maximized);
  // Refused from the server's pages: the window stays as it was.
  EXPECT_FALSE(call("plugin:window|internal_toggle_maximize", kServerPage)->ok());
  EXPECT_FALSE(shell.main.maximized);
}

TEST_F(Invoke, WrongOrMissingInvokeKeyGetsNoAnswer) {
  std::string near = kKey;
  // kKey ends in 'f', so near differs from it in the last character only. With the empty, longer
  // and one-character texts, this covers the near misses.
  near.back() = '0';
  for (const std::string& bad : {std::string(), near, std::string(kKey) + "0", std::string("x")}) {
    // Cleared for each candidate, so the newline count covers one call only.
    log.str("");
    InvokeAnswer a = call("plugin:window|title", kStartPage, nlohmann::json::object(), bad);
    EXPECT_FALSE(a.has_value()) << bad;
    std::string line = log.str();
    // One log line per refused key, and it holds neither the real key nor the bad one.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    EXPECT_EQ(line.find(kKey), std::string::npos);
    // The empty key is skipped because searching for an empty string always finds a match at
    // position 0.
    if (!bad.empty()) {
      EXPECT_EQ(line.find(bad), std::string::npos);
    }
  }
  // No refused call changed the window.
  EXPECT_FALSE(shell.main.maximized);
}

// "handler" must be a non-negative integer that fits 32 bits, so -1, 4294967296 and 1.5 all fail.
// The args can be null, as with emit. "resource" passes the directory-name check, and the shell's
// own error text "unknown path" comes back unchanged.
TEST_F(Invoke, ModuleErrorsForBadArguments) {
  struct Case {
    const char* key;
    nlohmann::json args;
    const char* error;
  } cases[] = {
      {"plugin:path|basename", nlohmann::json::object(),
       "command basename needs a string \"path\""},
      {"plugin:path|basename", {{"path", 3}}, "command basename needs a string \"path\""},
      {"plugin:path|join", {{"paths", {"a", 1}}}, "command join needs a list of strings \"paths\""},
      {"plugin:path|join", nlohmann::json::array(),
       "command join needs a list of strings \"paths\""},
      {"plugin:path|resolve_directory",
       {{"directory", "nowhere"}},
       "unknown base directory \"nowhere\""},
      {"plugin:path|resolve_directory", {{"directory", "resource"}}, "unknown path"},
      {"plugin:event|listen", {{"event", "a b"}, {"handler", 1}}, "invalid event name \"a b\""},
      {"plugin:event|listen", {{"event", "ready"}}, "command listen needs a number \"handler\""},
      {"plugin:event|listen",
       {{"event", "ready"}, {"handler", -1}},
       "command listen needs a number \"handler\""},
      {"plugin:event|listen",
       {{"event", "ready"}, {"handler", 4294967296ull}},
       "command listen needs a number \"handler\""},
      {"plugin:event|listen", nlohmann::json::parse(R"({"event":"ready","handler":1.5})"),
       "command listen needs a number \"handler\""},
      {"plugin:event|emit", nullptr, "command emit needs a string \"event\""},
      {"plugin:event|emit_to", {{"event", "ready"}}, "command emit_to needs a string \"target\""},
  };
  for (const auto& c : cases) {
    InvokeAnswer a = call(c.key, kStartPage, c.args);
    ASSERT_TRUE(a.has_value() && !a->ok()) << c.key << " " << c.args.dump();
    EXPECT_EQ(a->error(), c.error) << c.key << " " << c.args.dump();
  }
}

// FakeShell::window returns nothing and toggle_maximize returns false. Both commands turn this
// into the same "window main not found" error instead of failing.
TEST_F(Invoke, WindowGoneIsAnErrorNotACrash) {
  shell.has_main = false;
  for (const char* key : {"plugin:window|title", "plugin:window|internal_toggle_maximize"}) {
    InvokeAnswer a = call(key, kStartPage);
    ASSERT_TRUE(a.has_value() && !a->ok()) << key;
    EXPECT_EQ(a->error(), "window main not found");
  }
}

// join lets "../b" cancel "a", giving "b/c". resolve restarts at each absolute path, so "/z" drops
// "/x/y", and the trailing slash of "w/" is dropped. resolve_directory joins "path" onto the
// shell's base directory, and without "path" it returns the base alone.
TEST_F(Invoke, PathCommands) {
  struct Case {
    const char* key;
    nlohmann::json args;
    nlohmann::json want;
  } cases[] = {
      {"plugin:path|basename", {{"path", "/a/b.txt"}}, "b.txt"},
      {"plugin:path|dirname", {{"path", "/a/b.txt"}}, "/a"},
      {"plugin:path|extname", {{"path", "/a/b.txt"}}, ".txt"},
      {"plugin:path|is_absolute", {{"path", "a/b"}}, false},
      {"plugin:path|normalize", {{"path", "/a//b/../c"}}, "/a/c"},
      {"plugin:path|join", {{"paths", {"a", "../b", "c"}}}, "b/c"},
      {"plugin:path|resolve", {{"paths", {"/x", "y", "/z", "w/"}}}, "/z/w"},
      {"plugin:path|resolve_directory",
       {{"directory", "appLocalData"}, {"path", "logs/x"}},
       "/data/app/logs/x"},
      {"plugin:path|resolve_directory", {{"directory", "home"}}, "/home/u"},
  };
  for (const auto& c : cases) {
    InvokeAnswer a = call(c.key, kStartPage, c.args);
    ASSERT_TRUE(a.has_value() && a->ok()) << c.key << ": " << (a && !a->ok() ? a->error() : "");
    EXPECT_EQ(**a, c.want) << c.key << " " << c.args.dump();
  }
}

TEST_F(Invoke, EventsReachTheirListeners) {
  // listen answers with the listener's id. This id appears in delivered events and is what
  // unlisten takes.
  InvokeAnswer id1 =
      call("plugin:event|listen", kStartPage, {{"event", "vt:ping"}, {"handler", 7}});
  InvokeAnswer id2 = call("plugin:event|listen", kStartPage, {{"event", "other"}, {"handler", 8}});
  ASSERT_TRUE(id1->ok() && id2->ok());
  EXPECT_NE(**id1, **id2);

  ASSERT_TRUE(
      call("plugin:event|emit", kStartPage, {{"event", "vt:ping"}, {"payload", {1, 2}}})->ok());
  // Only the vt:ping listener (handler 7) hears this emit; the "other" listener does not.
  ASSERT_EQ(shell.deliveries.size(), 1u);
  EXPECT_EQ(shell.deliveries[0].label, "main");
  EXPECT_EQ(shell.deliveries[0].document, kDocument);
  EXPECT_EQ(shell.deliveries[0].handler, 7u);
  // A delivered event carries the event name, the listener's id and the payload as sent.
  EXPECT_EQ(shell.deliveries[0].event,
            (nlohmann::json{{"event", "vt:ping"}, {"id", **id1}, {"payload", {1, 2}}}));

  ASSERT_TRUE(
      call("plugin:event|emit_to", kStartPage, {{"event", "vt:ping"}, {"target", "elsewhere"}})
          ->ok());
  // The listener is in window "main", so emit_to a window named "elsewhere" reaches no one and the
  // count stays 1.
  EXPECT_EQ(shell.deliveries.size(), 1u);

  ASSERT_TRUE(
      call("plugin:event|unlisten", kStartPage, {{"event", "vt:ping"}, {"id", **id1}})->ok());
  ASSERT_TRUE(
      call("plugin:event|emit_to", kStartPage, {{"event", "vt:ping"}, {"target", "main"}})->ok());
  // After unlisten, even emit_to "main" delivers nothing.
  EXPECT_EQ(shell.deliveries.size(), 1u);

  // The server's pages can neither listen nor emit.
  EXPECT_FALSE(call("plugin:event|emit", kServerPage, {{"event", "other"}})->ok());
  // The server page's emit is refused, so nothing new is delivered.
  EXPECT_EQ(shell.deliveries.size(), 1u);
}

// Each document numbers its callbacks from 1, so a number only means something
// in the document that registered it.
TEST_F(Invoke, EventsGoToTheDocumentThatListened) {
  // Three documents in window "main", each registering handler number 1. Only the document number
  // tells their deliveries apart.
  constexpr std::uint64_t kLeft = 11, kFrame = 12, kNext = 13;
  const nlohmann::json listen = {{"event", "e"}, {"handler", 1}};
  for (std::uint64_t doc : {kLeft, kFrame, kNext})
    ASSERT_TRUE(call("plugin:event|listen", kStartPage, listen, kKey, "main", doc)->ok());
  // Returns the document numbers delivered so far, then clears the list, so each emit is checked
  // on its own.
  auto documents = [&] {
    std::vector<std::uint64_t> out;
    for (const auto& d : shell.deliveries) out.push_back(d.document);
    shell.deliveries.clear();
    return out;
  };
  const nlohmann::json emit = {{"event", "e"}};
  ASSERT_TRUE(call("plugin:event|emit", kStartPage, emit, kKey, "main", kNext)->ok());
  // One emit reaches every listening document in the order they registered, the emitting document
  // included.
  EXPECT_EQ(documents(), (std::vector<std::uint64_t>{kLeft, kFrame, kNext}));

  // Drops only kLeft's listeners. The other documents in the same window still hear the event.
  events.drop_document(kLeft);
  ASSERT_TRUE(call("plugin:event|emit", kStartPage, emit, kKey, "main", kNext)->ok());
  EXPECT_EQ(documents(), (std::vector<std::uint64_t>{kFrame, kNext}));

  // Dropping a window that has no listeners changes nothing.
  events.drop_window("elsewhere");
  ASSERT_TRUE(call("plugin:event|emit", kStartPage, emit, kKey, "main", kNext)->ok());
  EXPECT_EQ(documents(), (std::vector<std::uint64_t>{kFrame, kNext}));

  // A new page in the window: nothing of the old one hears anything.
  events.drop_window("main");
  ASSERT_TRUE(call("plugin:event|emit", kStartPage, emit, kKey, "main", kNext)->ok());
  // After drop_window("main"), no listener is left, so the emit delivers to no document.
  EXPECT_EQ(documents(), (std::vector<std::uint64_t>{}));
}

}  // namespace
}  // namespace vt
