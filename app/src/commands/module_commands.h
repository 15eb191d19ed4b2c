#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/event_bus.h"
#include "commands/shell_access.h"
#include "core/expected.h"

namespace vt {

/// Who is calling: the window and web view that hold the calling page.
struct CallSite {
  std::string window_label;
  std::string webview_label;
  /// The calling document, as the invoke call carried it.
  std::uint64_t document = 0;
};

/// What one module command gave: a value, an error text, or nothing when the
/// module does not handle that command.
using ModuleAnswer = std::optional<Expected<nlohmann::json>>;

/// The shell's modules, each answering the commands it handles.
ModuleAnswer app_command(std::string_view command);
ModuleAnswer window_command(std::string_view command, const CallSite& site, ShellAccess& shell);
ModuleAnswer path_command(std::string_view command, const nlohmann::json& args, ShellAccess& shell);
ModuleAnswer event_command(std::string_view command, const nlohmann::json& args,
                           const CallSite& site, ShellAccess& shell, EventBus& events);
ModuleAnswer resources_command(std::string_view command, const nlohmann::json& args);
ModuleAnswer webview_command(std::string_view command, const CallSite& site, ShellAccess& shell);

/// Sends a module command to the module of that name; nothing when the module
/// does not handle it. The module must be one of the shell's.
ModuleAnswer dispatch_module_command(std::string_view module, std::string_view command,
                                     const nlohmann::json& args, const CallSite& site,
                                     ShellAccess& shell, EventBus& events);

/// The string member `name` of the call's arguments, or an error naming it.
Expected<std::string> string_arg(const nlohmann::json& args, std::string_view command,
                                 const char* name);

/// The member `name` of the call's arguments as a number from 0 to 2^32 - 1, or an
/// error naming it.
Expected<std::uint32_t> number_arg(const nlohmann::json& args, std::string_view command,
                                   const char* name);

}  // namespace vt
