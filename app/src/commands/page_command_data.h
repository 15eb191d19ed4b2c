#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/permission_manifest.h"
#include "core/expected.h"

namespace vt {

/// Which pages a grant covers: the local pages, or remote pages whose URL
/// equals the pattern.
struct GrantOrigin {
  enum class Kind { Local, Remote };
  Kind kind = Kind::Local;
  /// Used only for Remote.
  std::string url_pattern;

  bool operator==(const GrantOrigin&) const = default;
};

/// One entry of the allow-list or deny-list for a command key.
struct CommandGrant {
  GrantOrigin origin;
  /// Label patterns; a pattern matches exactly the label it spells.
  std::vector<std::string> window_labels;
  std::vector<std::string> webview_labels;
  std::optional<std::uint64_t> scope;

  bool operator==(const CommandGrant&) const = default;
};

/// Command key ("plugin:window|title") to its grants, in byte order of the key.
using CommandGrants = std::map<std::string, std::vector<CommandGrant>>;

/// What the command authority judges calls by; fixed once built.
struct PageCommandData {
  CommandGrants allowed;
  CommandGrants denied;
  /// Scope reference to scope value; none are used.
  std::map<std::uint64_t, std::string> command_scopes;
  /// Module to scope value; none are used.
  std::map<std::string, std::string> global_scopes;
  /// Whether the application has a permission manifest for commands of its own.
  bool has_app_manifest = false;
};

/// Which pages of which windows get which permissions or sets.
struct Capability {
  GrantOrigin origin;
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  /// "manifest:permission" or "manifest:set", e.g. "core:default".
  std::vector<std::string> permissions;
};

/// The one capability the program ships: the core default set for the local
/// pages of window "main".
Capability main_window_capability();

/// Resolves the capabilities' permissions through the manifests into the
/// allow- and deny-lists; fails naming the first reference that resolves to nothing.
Expected<PageCommandData> make_page_command_data(const PermissionManifests& manifests,
                                                 const std::vector<Capability>& capabilities);

}  // namespace vt
