#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "commands/page_command_data.h"
#include "commands/page_origin.h"
#include "commands/permission_manifest.h"
#include "core/expected.h"

namespace vt {

/// Judges which page may call which command. Built once with the context;
/// its data never changes afterwards.
class CommandAuthority {
 public:
  CommandAuthority(PermissionManifests manifests, PageCommandData data);
  CommandAuthority(const CommandAuthority&) = delete;
  CommandAuthority& operator=(const CommandAuthority&) = delete;

  /// The grants that let this page call `key`: none when a deny entry covers the
  /// page's origin, else the allow entries matching origin and web view or window label.
  std::vector<CommandGrant> resolve_access(std::string_view key, std::string_view window_label,
                                           std::string_view webview_label,
                                           const PageOrigin& origin) const;

  const PermissionManifests& manifests() const { return manifests_; }
  const PageCommandData& data() const { return data_; }

 private:
  PermissionManifests manifests_;
  PageCommandData data_;
  /// Held for one access check at a time.
  mutable std::mutex lock_;
};

/// The program's authority: the twelve manifests and window "main"'s core default set.
Expected<std::shared_ptr<const CommandAuthority>> make_command_authority();

}  // namespace vt
