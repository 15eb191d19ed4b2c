/*
 * Decides which grants let a page call a command key. The authority is built once from the
 * permission manifests and the resolved allow- and deny-lists, then shared read-only.
 * resolve_access checks the deny-list against the page origin alone, and only then collects the
 * allow entries that match both the origin and a window or web view label.
 */
#include "commands/command_authority.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vt {
namespace {

// Label patterns carry no wildcards: a pattern matches the label it spells.
bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return p == label; });
}

// A local grant covers any local page. A remote grant needs the page URL to equal its pattern
// exactly, so a trailing slash or a query makes a different origin.
bool origin_matches(const GrantOrigin& grant, const PageOrigin& page) {
  if (grant.kind == GrantOrigin::Kind::Local) return page.kind == PageOrigin::Kind::Local;
  return page.kind == PageOrigin::Kind::Remote && grant.url_pattern == page.url;
}

const std::vector<CommandGrant>* find_grants(const CommandGrants& list, std::string_view key) {
  auto it = list.find(std::string(key));
  return it == list.end() ? nullptr : &it->second;
}

}  // namespace

CommandAuthority::CommandAuthority(PermissionManifests manifests, PageCommandData data)
    : manifests_(std::move(manifests)), data_(std::move(data)) {}

std::vector<CommandGrant> CommandAuthority::resolve_access(std::string_view key,
                                                           std::string_view window_label,
                                                           std::string_view webview_label,
                                                           const PageOrigin& origin) const {
  std::lock_guard<std::mutex> hold(lock_);
  // A deny entry whose origin matches wins outright, whatever window or web view labels it lists.
  if (const auto* denied = find_grants(data_.denied, key)) {
    for (const CommandGrant& g : *denied)
      if (origin_matches(g.origin, origin)) return {};
  }
  std::vector<CommandGrant> matching;
  if (const auto* allowed = find_grants(data_.allowed, key)) {
    for (const CommandGrant& g : *allowed) {
      if (!origin_matches(g.origin, origin)) continue;
      // Either label list is enough; a grant that names only window "main" matches every web view
      // in that window.
      if (any_matches(g.webview_labels, webview_label) ||
          any_matches(g.window_labels, window_label))
        matching.push_back(g);
    }
  }
  return matching;
}

Expected<std::shared_ptr<const CommandAuthority>> make_command_authority() {
  PermissionManifests manifests = make_permission_manifests();
  auto data = make_page_command_data(manifests, {main_window_capability()});
  // Resolution fails on the first permission reference the manifests cannot name, and the error
  // text says which one.
  if (!data) return Unexpected("page-command data: " + data.error());
  return std::shared_ptr<const CommandAuthority>(
      std::make_shared<CommandAuthority>(std::move(manifests), std::move(*data)));
}

}  // namespace vt
