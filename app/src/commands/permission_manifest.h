#pragma once

#include <map>
#include <string>
#include <vector>

namespace vt {

/// One permission: the command names (without the module) it allows and denies.
struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
};

/// A named list of permissions; a member is a permission of the same manifest
/// ("allow-title") or a set of another manifest ("core:window:default").
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;
};

/// What one module or facility lets a page do, and its default set.
struct PermissionManifest {
  /// Keyed by identifier; byte order puts every "allow-" before every "deny-".
  std::map<std::string, Permission> permissions;
  PermissionSet default_set;
  /// Sets beyond the default one; none in the built-in manifests.
  std::map<std::string, PermissionSet> sets;
};

/// Manifests keyed by manifest identifier ("core:window", "dialog").
using PermissionManifests = std::map<std::string, PermissionManifest>;

/// The twelve built-in manifests of the shell's modules and the two facilities.
PermissionManifests make_permission_manifests();

/// The command names a manifest's permissions name, in byte order, each once.
std::vector<std::string> manifest_commands(const PermissionManifest& manifest);

}  // namespace vt
