#pragma once

#include <memory>

#include "commands/command_authority.h"
#include "context/assets.h"
#include "context/icon.h"
#include "context/settings.h"

namespace vt {

/// Everything main hands to the shell: built once by `inner` on the context
/// thread, read-only afterwards.
struct AppContext {
  Settings settings;
  PackageInfo package_info;
  WindowIcon default_icon;
  AssetTable assets;
  /// Which page may call which shell command; shared with each window's invoke channel.
  std::shared_ptr<const CommandAuthority> command_authority;
};

/// Builds the application context from the program's constants and the asset
/// table. Throws std::runtime_error naming what failed (a value that does not parse).
AppContext inner(AssetTable assets);

}  // namespace vt
