/*
 * Routes a module command to the shell module of that name. Each module returns no answer for
 * commands it does not handle.
 */
#include "commands/module_commands.h"

namespace vt {

// image and menu exist but handle none of their commands here.
ModuleAnswer dispatch_module_command(std::string_view module, std::string_view command,
                                     const nlohmann::json& args, const CallSite& site,
                                     ShellAccess& shell, EventBus& events) {
  if (module == "app") return app_command(command);
  if (module == "window") return window_command(command, site, shell);
  if (module == "path") return path_command(command, args, shell);
  if (module == "event") return event_command(command, args, site, shell, events);
  if (module == "resources") return resources_command(command, args);
  if (module == "webview") return webview_command(command, site, shell);
  // Any other module name also gives no answer, which the invoke path reports as command not
  // found.
  return std::nullopt;
}

}  // namespace vt
