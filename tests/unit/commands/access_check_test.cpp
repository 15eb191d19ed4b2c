/*
 * Tests the command access check in three steps. First, a table of command keys, window labels and
 * page URLs runs through the authority that make_command_authority builds. Next, hand-built
 * PageCommandData shows that deny entries come before allow entries, and how web-view and remote
 * grants match. Last, page_origin_of is checked on how it splits the one local origin from every
 * other URL. resolve_access returns the grants that match: an empty list means the call is
 * refused, so each test judges access by emptiness or by count. Every case prints its key, URL and
 * labels, so a failing row can be found in the table.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/command_authority.h"
#include "commands/page_origin.h"

namespace vt {
namespace {

// The start page. Its origin is Local with or without a path, as the PageOrigin test shows.
constexpr const char* kStartPage = "vantorel://localhost";
// A loopback server page. Its origin is Remote, and the table shows the default grants refuse it
// every command.
constexpr const char* kServerPage = "http://127.0.0.1:41234/app/index.html";

// Near-miss keys must all be refused: a misspelled command, an extra "|" segment, a missing module
// or a missing prefix. So must a label that differs only in case, and look-alike URLs with another
// scheme, host or subdomain.
TEST(AccessCheck, Table) {
  struct Case {
    const char* key;
    const char* window;
    const char* url;
    bool granted;
  } cases[] = {
      // The start page in window "main" gets the open commands...
      {"plugin:window|title", "main", kStartPage, true},
      {"plugin:resources|close", "main", kStartPage, true},
      {"plugin:webview|internal_toggle_devtools", "main", kStartPage, true},
      {"plugin:window|internal_toggle_maximize", "main", kStartPage, true},
      {"plugin:app|shell_version", "main", "vantorel://localhost/index.html", true},
      {"plugin:tray|new", "main", kStartPage, true},
      // ...and nothing else.
      {"plugin:window|set_title", "main", kStartPage, false},
      {"plugin:window|start_dragging", "main", kStartPage, false},
      {"plugin:webview|print", "main", kStartPage, false},
      {"plugin:app|exit", "main", kStartPage, false},
      {"plugin:window|titel", "main", kStartPage, false},
      {"plugin:window|title|x", "main", kStartPage, false},
      {"plugin:window", "main", kStartPage, false},
      {"window|title", "main", kStartPage, false},
      {"title", "main", kStartPage, false},
      {"", "main", kStartPage, false},
      {"plugin:dialog|message", "main", kStartPage, false},
      {"plugin:dialog|open", "main", kStartPage, false},
      {"plugin:dialog|save", "main", kStartPage, false},
      {"plugin:updater|check", "main", kStartPage, false},
      {"plugin:updater|download", "main", kStartPage, false},
      {"plugin:updater|install", "main", kStartPage, false},
      {"plugin:updater|download_and_install", "main", kStartPage, false},
      // Another window label gets nothing, nor does an empty one.
      {"plugin:window|title", "other", kStartPage, false},
      {"plugin:window|title", "Main", kStartPage, false},
      {"plugin:window|title", "", kStartPage, false},
      // Pages of another origin get nothing.
      {"plugin:app|version", "main", kServerPage, false},
      {"plugin:window|title", "main", kServerPage, false},
      {"plugin:window|title", "main", "about:blank", false},
      {"plugin:window|title", "main", "http://vantorel.localhost/", false},
      {"plugin:window|title", "main", "https://vantorel.localhost/", false},
      {"plugin:window|title", "main", "vantorel://evil.example/", false},
      {"plugin:window|title", "main", "", false},
  };
  // If the built-in grants cannot be built, the test stops here, before any row would read through
  // an error result.
  auto authority = make_command_authority();
  ASSERT_TRUE(authority.ok()) << authority.error();
  for (const auto& c : cases) {
    // The web-view label stays "main" in every row. The "other" and "Main" rows are still refused,
    // so the default grants do not match on web-view label "main" alone.
    auto grants = (*authority)->resolve_access(c.key, c.window, "main", page_origin_of(c.url));
    EXPECT_EQ(!grants.empty(), c.granted) << c.key << " from " << c.url << " in " << c.window;
  }
}

// Deny entries win over allow entries for the same origin, whatever the labels;
// a deny entry for another origin leaves the call alone.
TEST(AccessCheck, DenyListComesFirst) {
  // Local origin, window label "main" only, no web-view labels and no scope: the one allow grant
  // used by both keys.
  const CommandGrant local_main{.origin = {.kind = GrantOrigin::Kind::Local, .url_pattern = {}},
                                .window_labels = {"main"},
                                .webview_labels = {},
                                .scope = std::nullopt};
  // A deny entry for a remote URL and a window label that no call uses. It shows that a deny entry
  // for another origin has no effect.
  const CommandGrant remote_deny{
      .origin = {.kind = GrantOrigin::Kind::Remote, .url_pattern = "http://127.0.0.1:1/"},
      .window_labels = {"nowhere"},
      .webview_labels = {},
      .scope = std::nullopt};
  PageCommandData data;
  data.allowed["plugin:window|title"] = {local_main};
  data.allowed["plugin:window|theme"] = {local_main};
  // This deny entry names window "elsewhere", yet the call from "main" is still refused. A deny
  // entry for the same origin wins whatever its labels say.
  data.denied["plugin:window|theme"] = {CommandGrant{.origin = local_main.origin,
                                                     .window_labels = {"elsewhere"},
                                                     .webview_labels = {},
                                                     .scope = {}}};
  // This deny entry's origin is remote, so the local call to title keeps its single allow grant.
  data.denied["plugin:window|title"] = {remote_deny};
  // Built from the manifests and this data instead of the default grants, so only the entries
  // above apply.
  CommandAuthority authority(make_permission_manifests(), data);

  EXPECT_TRUE(
      authority.resolve_access("plugin:window|theme", "main", "main", page_origin_of(kStartPage))
          .empty());
  EXPECT_EQ(
      authority.resolve_access("plugin:window|title", "main", "main", page_origin_of(kStartPage))
          .size(),
      1u);
}

// Web-view label patterns are tried besides window label patterns; a remote grant
// covers exactly the URL it names.
TEST(AccessCheck, WebviewLabelsAndRemoteGrants) {
  // The first grant matches any window whose web view is labelled "panel". The second matches only
  // window "main" on exactly kServerPage.
  PageCommandData data;
  data.allowed["plugin:window|title"] = {
      CommandGrant{.origin = {.kind = GrantOrigin::Kind::Local, .url_pattern = {}},
                   .window_labels = {},
                   .webview_labels = {"panel"},
                   .scope = {}},
      CommandGrant{.origin = {.kind = GrantOrigin::Kind::Remote, .url_pattern = kServerPage},
                   .window_labels = {"main"},
                   .webview_labels = {},
                   .scope = {}}};
  CommandAuthority authority(make_permission_manifests(), data);
  // How the cases come out. {main, main, start page} gets 0 grants: the local grant wants web view
  // "panel", and the remote grant needs the server origin. ".../other" gets 0 because the remote
  // pattern is the full page URL, not its origin.
  struct Case {
    const char* window;
    const char* webview;
    const char* url;
    std::size_t grants;
  } cases[] = {
      {"any", "panel", kStartPage, 1},
      {"main", "main", kStartPage, 0},
      {"main", "main", kServerPage, 1},
      {"other", "main", kServerPage, 0},
      {"main", "main", "http://127.0.0.1:41234/other", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        authority.resolve_access("plugin:window|title", c.window, c.webview, page_origin_of(c.url))
            .size(),
        c.grants)
        << c.window << " " << c.webview << " " << c.url;
}

// Local means scheme and host are exactly the embedded pair, compared without case, and "//" is
// required. Port and user info do not matter. A percent-escaped host is not decoded, and a suffix
// or subdomain does not count.
TEST(PageOrigin, OnlyTheEmbeddedOriginIsLocal) {
  struct Case {
    const char* url;
    bool local;
  } cases[] = {
      {"vantorel://localhost", true},
      {"vantorel://localhost/", true},
      {"vantorel://localhost/index.html?x=1#y", true},
      {"VANTOREL://LOCALHOST/", true},
      {"vantorel://localhost:8080/", true},
      {"vantorel://user@localhost/", true},
      {"vantorel://localhost.evil/", false},
      {"vantorel://evil@example/", false},
      {"vantorel://vantorel.localhost/", false},
      {"vantorel://loc%61lhost/", false},
      {"vantorel:localhost", false},
      {"vantorel:", false},
      {"vantorelx://localhost/", false},
      {"http://localhost/", false},
      {"http://vantorel.localhost/", false},
      {"http://127.0.0.1:5000/", false},
      {"about:blank", false},
      {"data:text/html,<p>", false},
      {"file:///etc/passwd", false},
      {"", false},
      {"localhost", false},
  };
  for (const auto& c : cases) {
    PageOrigin o = page_origin_of(c.url);
    EXPECT_EQ(o.kind == PageOrigin::Kind::Local, c.local) << c.url;
    // The url field keeps the input byte for byte, empty and uppercase included. Only the kind is
    // derived.
    EXPECT_EQ(o.url, c.url);
  }
}

}  // namespace
}  // namespace vt
