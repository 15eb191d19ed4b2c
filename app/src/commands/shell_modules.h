#pragma once

#include <array>
#include <string_view>

#include "core/identity.h"

namespace vt {

/// The modules the shell answers commands for; there is no tray module.
inline constexpr std::array<std::string_view, 8> kShellModules = {
    "app", "event", "image", "menu", "path", "resources", "webview", "window"};

/// The app module's command that reports the shell's own version.
inline constexpr std::string_view kShellVersionCommand = "shell_version";

/// The shell layer ships inside the program, so it carries the program's version.
inline constexpr std::string_view kShellVersion = kVersion;

/// The internal channel-data fetch command; the access gate does not govern it.
inline constexpr std::string_view kChannelFetchKey = "plugin:__vt_channel|fetch";

/// True when the shell has a module of that name.
bool is_shell_module(std::string_view module);

}  // namespace vt
