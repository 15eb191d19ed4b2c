#include "commands/module_commands.h"

namespace vt {

// image, menu, resources and webview exist but handle none of their commands here.
ModuleAnswer dispatch_module_command(std::string_view module, std::string_view command,
                                     const nlohmann::json& args, const CallSite& site,
                                     ShellAccess& shell, EventBus& events) {
  if (module == "app") return app_command(command);
  if (module == "window") return window_command(command, site, shell);
  if (module == "path") return path_command(command, args, shell);
  if (module == "event") return event_command(command, args, site, shell, events);
  return std::nullopt;
}

}  // namespace vt
