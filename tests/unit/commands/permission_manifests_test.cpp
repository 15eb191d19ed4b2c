/*
 * Checks the twelve built-in permission manifests as fixed data. The checks cover their ids and
 * order, the command, permission and default-set counts of each one, the allow/deny naming
 * pattern, dialog's aliases, and which permissions the default sets do and do not include.
 * Commands come from manifest_commands. Permissions are looked up by identifier, and each default
 * set lists members by identifier.
 */
#include "commands/permission_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

TEST(PermissionManifests, TwelveManifestsInByteOrder) {
  PermissionManifests all = make_permission_manifests();
  std::vector<std::string> ids;
  // Iteration order is byte order, so "core" comes before "core:app" as its prefix and
  // "core:window" comes before "dialog".
  for (const auto& [id, m] : all) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                           "core:menu", "core:path", "core:resources", "core:tray",
                                           "core:webview", "core:window", "dialog", "updater"}));
}

TEST(PermissionManifests, CommandAndPermissionCountsPerManifest) {
  struct Case {
    const char* id;
    std::size_t commands, permissions, defaults;
  } cases[] = {
      {"core", 0, 0, 9},           {"core:app", 16, 32, 8},
      {"core:event", 4, 8, 4},     {"core:image", 5, 10, 5},
      {"core:menu", 22, 44, 22},   {"core:path", 8, 16, 8},
      {"core:resources", 1, 2, 1}, {"core:tray", 12, 24, 12},
      {"core:webview", 18, 36, 4}, {"core:window", 79, 158, 28},
      {"dialog", 3, 10, 3},        {"updater", 4, 8, 4},
  };
  PermissionManifests all = make_permission_manifests();
  std::size_t commands = 0, permissions = 0;
  for (const auto& c : cases) {
    const PermissionManifest& m = all.at(c.id);
    EXPECT_EQ(manifest_commands(m).size(), c.commands) << c.id;
    EXPECT_EQ(m.permissions.size(), c.permissions) << c.id;
    // Every manifest has only a default set, named "default" with an empty description, and no
    // extra named sets.
    EXPECT_EQ(m.default_set.identifier, "default") << c.id;
    EXPECT_EQ(m.default_set.description, "") << c.id;
    EXPECT_EQ(m.default_set.permissions.size(), c.defaults) << c.id;
    EXPECT_TRUE(m.sets.empty()) << c.id;
    commands += manifest_commands(m).size();
    permissions += m.permissions.size();
  }
  // 172 and 348 are the column sums of the table; for example 348 = 2*172 + the 4 extra dialog
  // permissions.
  EXPECT_EQ(commands, 172u);
  EXPECT_EQ(permissions, 348u);
}

// Every command has "allow-x-y" allowing only it and "deny-x-y" denying only it;
// outside `dialog` there is no other permission.
TEST(PermissionManifests, NamingRule) {
  for (const auto& [id, m] : make_permission_manifests()) {
    for (const std::string& command : manifest_commands(m)) {
      std::string stem = command;
      // Underscores turn into hyphens, so "set_title" maps to "allow-set-title" and
      // "deny-set-title".
      for (char& ch : stem)
        if (ch == '_') ch = '-';
      ASSERT_TRUE(m.permissions.count("allow-" + stem)) << id << " " << command;
      ASSERT_TRUE(m.permissions.count("deny-" + stem)) << id << " " << command;
      const Permission& allow = m.permissions.at("allow-" + stem);
      const Permission& deny = m.permissions.at("deny-" + stem);
      EXPECT_EQ(allow.identifier, "allow-" + stem);
      EXPECT_EQ(allow.commands_allow, std::vector<std::string>{command});
      EXPECT_TRUE(allow.commands_deny.empty());
      EXPECT_EQ(deny.commands_deny, std::vector<std::string>{command});
      EXPECT_TRUE(deny.commands_allow.empty());
    }
    std::size_t named = 2 * manifest_commands(m).size();
    // Dialog's four extra permissions are the ask and confirm allows and denies checked below; 3
    // commands give 6 named permissions plus 4, which makes 10.
    EXPECT_EQ(m.permissions.size(), id == "dialog" ? named + 4 : named) << id;
  }
}

TEST(PermissionManifests, AllowsPrecedeDenies) {
  for (const auto& [id, m] : make_permission_manifests()) {
    bool seen_deny = false;
    // Every identifier must start with "allow-" or "deny-". seen_deny stays set after the first
    // deny, so any allow after that point fails.
    for (const auto& [pid, p] : m.permissions) {
      bool is_deny = pid.rfind("deny-", 0) == 0;
      ASSERT_TRUE(is_deny || pid.rfind("allow-", 0) == 0) << pid;
      EXPECT_FALSE(seen_deny && !is_deny) << id << ": " << pid << " after a deny";
      seen_deny |= is_deny;
    }
  }
}

TEST(PermissionManifests, DialogAskAndConfirmStandForMessage) {
  const PermissionManifests all = make_permission_manifests();
  const PermissionManifest& dialog = all.at("dialog");
  for (const char* id : {"allow-ask", "allow-confirm", "allow-message"}) {
    // Ask and confirm are aliases that open or close the one "message" command. Dialog has no ask
    // or confirm commands of its own.
    EXPECT_EQ(dialog.permissions.at(id).commands_allow, std::vector<std::string>{"message"}) << id;
    EXPECT_TRUE(dialog.permissions.at(id).commands_deny.empty()) << id;
  }
  for (const char* id : {"deny-ask", "deny-confirm", "deny-message"}) {
    EXPECT_EQ(dialog.permissions.at(id).commands_deny, std::vector<std::string>{"message"}) << id;
    EXPECT_TRUE(dialog.permissions.at(id).commands_allow.empty()) << id;
  }
  EXPECT_EQ(manifest_commands(dialog), (std::vector<std::string>{"message", "open", "save"}));
}

TEST(PermissionManifests, DefaultSetsInOrder) {
  PermissionManifests all = make_permission_manifests();
  // The core default set is compared in its listed order, not byte order; each member is another
  // manifest's default set, written with its full qualified name.
  EXPECT_EQ(all.at("core").default_set.permissions,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(all.at("dialog").default_set.permissions,
            (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
  EXPECT_EQ(all.at("updater").default_set.permissions,
            (std::vector<std::string>{"allow-check", "allow-download", "allow-install",
                                      "allow-download-and-install"}));
  // Members of a module's default set are "allow-" permissions of that manifest.
  for (const auto& [id, m] : all) {
    // Core is skipped because its members are qualified set references, not local permissions.
    if (id == "core") continue;
    for (const std::string& member : m.default_set.permissions) {
      EXPECT_EQ(member.rfind("allow-", 0), 0u) << id << " " << member;
      EXPECT_TRUE(m.permissions.count(member)) << id << " " << member;
    }
  }
}

TEST(PermissionManifests, ClosedCommandsAreOutsideDefaultSets) {
  PermissionManifests all = make_permission_manifests();
  struct Case {
    const char* manifest;
    const char* permission;
    bool in_default;
  } cases[] = {
      {"core:app", "allow-exit", false},
      {"core:app", "allow-version", true},
      {"core:app", "allow-set-dock-visibility", false},
      {"core:webview", "allow-print", false},
      {"core:webview", "allow-webview-size", true},
      {"core:window", "allow-set-title", false},
      {"core:window", "allow-start-dragging", false},
      {"core:window", "allow-title", true},
      {"core:window", "allow-internal-toggle-maximize", true},
      {"core:window", "allow-toggle-maximize", false},
  };
  for (const auto& c : cases) {
    const auto& members = all.at(c.manifest).default_set.permissions;
    ASSERT_TRUE(all.at(c.manifest).permissions.count(c.permission)) << c.permission;
    bool found = std::find(members.begin(), members.end(), c.permission) != members.end();
    EXPECT_EQ(found, c.in_default) << c.manifest << " " << c.permission;
  }
}

}  // namespace
}  // namespace vt
