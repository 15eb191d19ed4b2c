/*
 * Builds the permission manifests from lists of command names. Each command gets an "allow-" and a
 * "deny-" permission named after it, with underscores turned to hyphens. A module's default set
 * names the allow permissions of its open commands only. make_permission_manifests files the core
 * modules under "core:<module>" and adds a "core" manifest whose default set names each core
 * module's default set, plus the dialog and updater manifests. manifest_commands reads back the
 * set of command names a manifest's permissions cover.
 */
#include <initializer_list>
#include <set>
#include <string_view>
#include <utility>

#include "commands/permission_manifest.h"
#include "commands/shell_modules.h"

namespace vt {
namespace {

using Names = std::initializer_list<std::string_view>;

// "set_icon_as_template" -> "set-icon-as-template"
std::string permission_stem(std::string_view command) {
  // Copies the name and swaps each '_' for '-' in place; no other character changes.
  std::string stem(command);
  for (char& c : stem)
    if (c == '_') c = '-';
  return stem;
}

// "set_icon" gives "allow-set-icon".
std::string allow_name(std::string_view command) { return "allow-" + permission_stem(command); }

void add_permission(PermissionManifest& m, std::string id, std::vector<std::string> allow,
                    std::vector<std::string> deny) {
  // The identifier is copied into the permission before id is moved into the map key, so this
  // order must stay. emplace leaves an existing entry alone, so a repeated identifier keeps its
  // first permission.
  Permission p{
      .identifier = id, .commands_allow = std::move(allow), .commands_deny = std::move(deny)};
  m.permissions.emplace(std::move(id), std::move(p));
}

// One "allow-" and one "deny-" permission per command, named from the command.
PermissionManifest manifest_from_commands(std::vector<std::string_view> commands,
                                          std::vector<std::string> defaults) {
  PermissionManifest m;
  // Every command gets both an allow and a deny permission. The default list is taken as given and
  // is not checked against the commands.
  for (std::string_view c : commands) {
    add_permission(m, allow_name(c), {std::string(c)}, {});
    add_permission(m, "deny-" + permission_stem(c), {}, {std::string(c)});
  }
  m.default_set =
      PermissionSet{.identifier = "default", .description = "", .permissions = std::move(defaults)};
  return m;
}

// A core module: the commands its default set opens, then those it leaves closed.
PermissionManifest core_module(Names open, Names closed) {
  // Open commands come first, then closed ones. The map sorts the permissions by identifier
  // anyway, so this order only matters for building defaults.
  std::vector<std::string_view> all(open);
  all.insert(all.end(), closed.begin(), closed.end());
  std::vector<std::string> defaults;
  // Only open commands enter the default set; closed commands still get permissions that a set
  // elsewhere may name.
  for (std::string_view c : open) defaults.push_back(allow_name(c));
  return manifest_from_commands(std::move(all), std::move(defaults));
}

// Includes the version command from shell_modules.h, so "allow-shell-version" is in the app
// module's default set.
const Names kAppOpen = {"bundle_type",
                        "identifier",
                        "name",
                        "register_listener",
                        "remove_listener",
                        kShellVersionCommand,
                        "supports_multiple_windows",
                        "version"};
// These commands get permissions but stay out of the default set.
const Names kAppClosed = {"app_hide",
                          "app_show",
                          "default_window_icon",
                          "exit",
                          "fetch_data_store_identifiers",
                          "remove_data_store",
                          "set_app_theme",
                          "set_dock_visibility"};
// Passed with an empty closed list, so every event command is in the default set; the same holds
// for image, menu, path, resources and tray.
const Names kEvent = {"emit", "emit_to", "listen", "unlisten"};
const Names kImage = {"from_bytes", "from_path", "new", "rgba", "size"};
const Names kMenu = {"append",
                     "create_default",
                     "get",
                     "insert",
                     "is_checked",
                     "is_enabled",
                     "items",
                     "new",
                     "popup",
                     "prepend",
                     "remove",
                     "remove_at",
                     "set_accelerator",
                     "set_as_app_menu",
                     "set_as_help_menu_for_nsapp",
                     "set_as_window_menu",
                     "set_as_windows_menu_for_nsapp",
                     "set_checked",
                     "set_enabled",
                     "set_icon",
                     "set_text",
                     "text"};
const Names kPath = {"basename", "dirname",   "extname", "is_absolute",
                     "join",     "normalize", "resolve", "resolve_directory"};
const Names kResources = {"close"};
// Gets a manifest like the other core modules, even though kShellModules lists no tray module.
const Names kTray = {"get_by_id",
                     "new",
                     "remove_by_id",
                     "set_icon",
                     "set_icon_as_template",
                     "set_icon_with_as_template",
                     "set_menu",
                     "set_show_menu_on_left_click",
                     "set_temp_dir_path",
                     "set_title",
                     "set_tooltip",
                     "set_visible"};
// Only these four webview commands are open by default; the closed list below holds the rest.
const Names kWebviewOpen = {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                            "webview_size"};
const Names kWebviewClosed = {"clear_all_browsing_data",
                              "create_webview",
                              "create_webview_window",
                              "print",
                              "reparent",
                              "set_webview_auto_resize",
                              "set_webview_background_color",
                              "set_webview_focus",
                              "set_webview_position",
                              "set_webview_size",
                              "set_webview_zoom",
                              "webview_close",
                              "webview_hide",
                              "webview_show"};
// Opened by default: the state queries plus internal_toggle_maximize.
const Names kWindowOpen = {
    "activity_name",      "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
    "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
    "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
    "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
    "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
    "scale_factor",       "scene_identifier",   "theme",           "title"};
// Every window command here gets a permission pair but stays out of "core:window:default".
const Names kWindowClosed = {"center",
                             "close",
                             "create",
                             "destroy",
                             "hide",
                             "maximize",
                             "minimize",
                             "request_user_attention",
                             "show",
                             "start_dragging",
                             "start_resize_dragging",
                             "toggle_maximize",
                             "unmaximize",
                             "unminimize",
                             "set_always_on_bottom",
                             "set_always_on_top",
                             "set_background_color",
                             "set_badge_count",
                             "set_badge_label",
                             "set_closable",
                             "set_content_protected",
                             "set_cursor_grab",
                             "set_cursor_icon",
                             "set_cursor_position",
                             "set_cursor_visible",
                             "set_decorations",
                             "set_effects",
                             "set_enabled",
                             "set_focus",
                             "set_focusable",
                             "set_fullscreen",
                             "set_fullscreen_on_monitor",
                             "set_icon",
                             "set_ignore_cursor_events",
                             "set_max_size",
                             "set_maximizable",
                             "set_min_size",
                             "set_minimizable",
                             "set_overlay_icon",
                             "set_position",
                             "set_progress_bar",
                             "set_resizable",
                             "set_shadow",
                             "set_simple_fullscreen",
                             "set_size",
                             "set_size_constraints",
                             "set_skip_taskbar",
                             "set_theme",
                             "set_title",
                             "set_title_bar_style",
                             "set_visible_on_all_workspaces"};

// The dialog facility names two extra permission pairs after the kind of dialog
// a page asks for; both map onto the one `message` command.
PermissionManifest dialog_manifest() {
  // The default set keeps this written order, not byte order, because it is a vector.
  PermissionManifest m = manifest_from_commands({"message", "open", "save"},
                                                {"allow-message", "allow-save", "allow-open"});
  // ask and confirm add permissions but no command, so manifest_commands still yields only
  // message, open and save.
  for (std::string_view kind : {"ask", "confirm"}) {
    add_permission(m, "allow-" + std::string(kind), {"message"}, {});
    add_permission(m, "deny-" + std::string(kind), {}, {"message"});
  }
  return m;
}

}  // namespace

// Twelve manifests in all: "core", nine core modules, dialog and updater.
PermissionManifests make_permission_manifests() {
  PermissionManifests all;
  // The core manifest has no permissions of its own, so manifest_commands gives it an empty list.
  // Its default set only names the nine core modules' default sets.
  PermissionManifest core;
  core.default_set = PermissionSet{
      .identifier = "default",
      .description = "",
      .permissions = {"core:path:default", "core:event:default", "core:window:default",
                      "core:webview:default", "core:app:default", "core:image:default",
                      "core:resources:default", "core:menu:default", "core:tray:default"}};
  all.emplace("core", std::move(core));
  all.emplace("core:app", core_module(kAppOpen, kAppClosed));
  all.emplace("core:event", core_module(kEvent, {}));
  all.emplace("core:image", core_module(kImage, {}));
  all.emplace("core:menu", core_module(kMenu, {}));
  all.emplace("core:path", core_module(kPath, {}));
  all.emplace("core:resources", core_module(kResources, {}));
  all.emplace("core:tray", core_module(kTray, {}));
  all.emplace("core:webview", core_module(kWebviewOpen, kWebviewClosed));
  all.emplace("core:window", core_module(kWindowOpen, kWindowClosed));
  all.emplace("dialog", dialog_manifest());
  // The updater's default set allows all four of its commands.
  all.emplace("updater",
              manifest_from_commands({"check", "download", "download_and_install", "install"},
                                     {"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  return all;
}

std::vector<std::string> manifest_commands(const PermissionManifest& manifest) {
  // The std::set removes commands named by several permissions and sorts them by byte order; for
  // the dialog manifest it gives message, open, save.
  std::set<std::string> names;
  for (const auto& [id, p] : manifest.permissions) {
    names.insert(p.commands_allow.begin(), p.commands_allow.end());
    names.insert(p.commands_deny.begin(), p.commands_deny.end());
  }
  return {names.begin(), names.end()};
}

}  // namespace vt
