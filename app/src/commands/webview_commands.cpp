#include "commands/module_commands.h"

namespace vt {

// Webview commands act on the web view that holds the calling page.
ModuleAnswer webview_command(std::string_view command, const CallSite& site, ShellAccess& shell) {
  if (command != "internal_toggle_devtools") return std::nullopt;
  auto toggled = shell.toggle_devtools(site.webview_label);
  if (!toggled) return Unexpected(toggled.error());
  return nlohmann::json(nullptr);
}

}  // namespace vt
