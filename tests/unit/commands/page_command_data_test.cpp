/*
 * Checks the command permission data built from the permission manifests. The first tests use the
 * ready-made authority: they check its allow list key by key against a hand-written table, and
 * they check that no dialog or updater key is open. The later tests build data from one
 * main-window capability with chosen permission references. They cover how allow and deny
 * references split into the two lists, how a repeated grant is merged, and which errors come back
 * for unknown references and for a default set that refers to itself.
 */
#include "commands/page_command_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_authority.h"

namespace vt {
namespace {

// The core default set, written out by hand, in byte order of the key.
const std::vector<std::string> kOpenKeys = {
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|shell_version",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|theme",
    "plugin:window|title",
};

TEST(PageCommandData, AllowListIsTheCoreDefaultSetForMainOnly) {
  // 92 is the sum of the default-set sizes of the nine core submanifests in the counts test
  // (8+4+5+22+8+1+12+4+28). The sort check guards the table itself, so the key-order comparison
  // below is a fair one.
  ASSERT_EQ(kOpenKeys.size(), 92u);
  ASSERT_TRUE(std::is_sorted(kOpenKeys.begin(), kOpenKeys.end()));
  // The authority is built from its own fixed capability. The loop below shows what that
  // capability grants: one local grant per key, limited to the window labelled "main", with no
  // webview labels and no scope.
  auto authority = make_command_authority();
  ASSERT_TRUE(authority.ok()) << authority.error();
  const PageCommandData& data = (*authority)->data();

  std::vector<std::string> keys;
  // Each allowed key maps to a list of grants. Keys are gathered in iteration order so they can be
  // compared with the sorted table as a whole.
  for (const auto& [key, grants] : data.allowed) {
    keys.push_back(key);
    ASSERT_EQ(grants.size(), 1u) << key;
    const CommandGrant& g = grants.front();
    EXPECT_EQ(g.origin.kind, GrantOrigin::Kind::Local) << key;
    EXPECT_EQ(g.window_labels, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(g.webview_labels.empty()) << key;
    EXPECT_FALSE(g.scope.has_value()) << key;
  }
  // An exact match means no command outside the core default sets is open, and none is left out.
  EXPECT_EQ(keys, kOpenKeys);
  EXPECT_TRUE(data.denied.empty());
  EXPECT_TRUE(data.command_scopes.empty());
  EXPECT_TRUE(data.global_scopes.empty());
  EXPECT_FALSE(data.has_app_manifest);
  // All twelve manifests are kept, dialog and updater included, even though none of their commands
  // is granted.
  EXPECT_EQ((*authority)->manifests().size(), 12u);
}

TEST(PageCommandData, NoDialogOrUpdaterKey) {
  auto authority = make_command_authority();
  ASSERT_TRUE(authority.ok());
  for (const auto& [key, grants] : (*authority)->data().allowed) {
    // rfind with position 0 returns 0 only when the key starts with the prefix, so not-equal-to-0
    // means the key is outside that plugin.
    EXPECT_NE(key.rfind("plugin:dialog|", 0), 0u) << key;
    EXPECT_NE(key.rfind("plugin:updater|", 0), 0u) << key;
  }
}

TEST(PageCommandData, DenyPermissionsFillTheDenyList) {
  Capability cap = main_window_capability();
  // A deny reference goes to the deny list and grants nothing. "dialog:allow-confirm" opens the
  // message command, because confirm stands for message in the dialog manifest.
  cap.permissions = {"core:window:allow-title", "core:window:deny-set-title",
                     "dialog:allow-confirm"};
  auto data = make_page_command_data(make_permission_manifests(), {cap});
  ASSERT_TRUE(data.ok()) << data.error();
  // Two keys result, window title and dialog message, and set_title appears only under denied.
  EXPECT_EQ(data->allowed.size(), 2u);
  EXPECT_TRUE(data->allowed.count("plugin:window|title"));
  EXPECT_TRUE(data->allowed.count("plugin:dialog|message"));
  ASSERT_EQ(data->denied.size(), 1u);
  EXPECT_TRUE(data->denied.count("plugin:window|set_title"));
}

TEST(PageCommandData, SameKeyTwiceKeepsOneGrant) {
  Capability cap = main_window_capability();
  // Both references open plugin:dialog|message. The second grant for the same key is merged into
  // the first, so the key keeps a single grant.
  cap.permissions = {"dialog:allow-ask", "dialog:allow-message"};
  auto data = make_page_command_data(make_permission_manifests(), {cap});
  ASSERT_TRUE(data.ok()) << data.error();
  EXPECT_EQ(data->allowed.at("plugin:dialog|message").size(), 1u);
}

// Each bad reference must fail with an exact message that repeats the reference as it was
// resolved.
TEST(PageCommandData, UnknownReferencesFail) {
  struct Case {
    const char* ref;
    const char* error;
  } cases[] = {
      {"core:window:allow-fly", "unknown permission core:window:allow-fly"},
      {"nothing:default", "unknown permission nothing:default"},
      {"allow-title", "unknown permission :allow-title"},
  };
  for (const auto& c : cases) {
    Capability cap = main_window_capability();
    cap.permissions = {c.ref};
    auto data = make_page_command_data(make_permission_manifests(), {cap});
    ASSERT_FALSE(data.ok()) << c.ref;
    EXPECT_EQ(data.error(), c.error);
  }
}

TEST(PageCommandData, SetThatContainsItselfFails) {
  PermissionManifests manifests = make_permission_manifests();
  // Adding "core:default" to its own member list makes expansion recurse without end. It must stop
  // with a depth error and not loop forever.
  manifests.at("core").default_set.permissions.push_back("core:default");
  Capability cap = main_window_capability();
  auto data = make_page_command_data(manifests, {cap});
  ASSERT_FALSE(data.ok());
  EXPECT_NE(data.error().find("nest too deep"), std::string::npos) << data.error();
}

}  // namespace
}  // namespace vt
