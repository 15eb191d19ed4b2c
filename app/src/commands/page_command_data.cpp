/*
 * Turns capabilities into the allow- and deny-lists that the command authority reads. Each
 * capability becomes one grant, and each of its permission references is resolved through the
 * manifests. A named permission adds its allowed and denied commands under keys of the form
 * "plugin:<module>|<command>", and a named set recurses into its members. Resolution stops at the
 * first reference that names nothing or nests past the depth limit.
 */
#include "commands/page_command_data.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "core/identity.h"

namespace vt {
namespace {

constexpr std::string_view kCorePrefix = "core:";
// Nested sets deeper than this are a cycle in the data.
constexpr int kMaxSetDepth = 8;

// "core:window" -> "window"; a facility's manifest is named after its module.
std::string module_of_manifest(std::string_view manifest) {
  if (manifest.substr(0, kCorePrefix.size()) == kCorePrefix)
    manifest.remove_prefix(kCorePrefix.size());
  return std::string(manifest);
}

void add_grant(CommandGrants& list, std::string key, const CommandGrant& grant) {
  // operator[] creates the key's list when needed, and a grant reached through two sets is stored
  // only once.
  auto& grants = list[std::move(key)];
  if (std::find(grants.begin(), grants.end(), grant) == grants.end()) grants.push_back(grant);
}

struct Resolver {
  const PermissionManifests& manifests;
  const CommandGrant& grant;
  PageCommandData& data;

  // A member of a set: a permission of `manifest_id`, or "other:set" / "other:permission".
  Expected<bool> resolve(const std::string& manifest_id, const std::string& name, int depth) {
    // Depth starts at 0 for a capability's own reference and grows by one per nested set, so a
    // reference reached at depth 9 fails instead of looping.
    if (depth > kMaxSetDepth) return Unexpected("permission sets nest too deep at " + name);
    auto m = manifests.find(manifest_id);
    if (m != manifests.end()) {
      const PermissionManifest& manifest = m->second;
      // A permission takes precedence over a set of the same name in the same manifest.
      if (auto p = manifest.permissions.find(name); p != manifest.permissions.end()) {
        // For manifest "core:window" and allowed command "title", this gives the key
        // "plugin:window|title".
        std::string prefix = "plugin:" + module_of_manifest(manifest_id) + "|";
        for (const auto& c : p->second.commands_allow) add_grant(data.allowed, prefix + c, grant);
        for (const auto& c : p->second.commands_deny) add_grant(data.denied, prefix + c, grant);
        return true;
      }
      // The default set is matched by its identifier before the named sets are searched.
      const PermissionSet* set =
          name == manifest.default_set.identifier ? &manifest.default_set : nullptr;
      if (auto s = manifest.sets.find(name); !set && s != manifest.sets.end()) set = &s->second;
      if (set) {
        for (const std::string& member : set->permissions) {
          auto r = resolve_reference(member, manifest_id, depth + 1);
          if (!r) return r;
        }
        return true;
      }
    }
    return Unexpected("unknown permission " + manifest_id + ":" + name);
  }

  // "a:b:c" names "c" of manifest "a:b"; a bare name belongs to `current`.
  Expected<bool> resolve_reference(const std::string& ref, const std::string& current, int depth) {
    // For "core:window:default", the last colon splits the manifest "core:window" from the name
    // "default".
    auto colon = ref.rfind(':');
    if (colon == std::string::npos) return resolve(current, ref, depth);
    return resolve(ref.substr(0, colon), ref.substr(colon + 1), depth);
  }
};

}  // namespace

Capability main_window_capability() {
  return Capability{.origin = {.kind = GrantOrigin::Kind::Local, .url_pattern = {}},
                    .windows = {std::string(kMainWindowLabel)},
                    .webviews = {},
                    .permissions = {"core:default"}};
}

Expected<PageCommandData> make_page_command_data(const PermissionManifests& manifests,
                                                 const std::vector<Capability>& capabilities) {
  PageCommandData data;
  for (const Capability& cap : capabilities) {
    CommandGrant grant{.origin = cap.origin,
                       .window_labels = cap.windows,
                       .webview_labels = cap.webviews,
                       .scope = std::nullopt};
    // The resolver holds references to this grant and to data, and both outlive its use in this
    // iteration.
    Resolver resolver{.manifests = manifests, .grant = grant, .data = data};
    for (const std::string& ref : cap.permissions) {
      auto r = resolver.resolve_reference(ref, "", 0);
      if (!r) return Unexpected(r.error());
    }
  }
  return data;
}

}  // namespace vt
