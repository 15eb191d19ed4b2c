/*
 * Answers the app module's commands with fixed identity values as JSON; any other command name
 * gives no answer, so dispatch reports it as not found.
 */
#include "commands/module_commands.h"
#include "commands/shell_modules.h"
#include "core/identity.h"

namespace vt {

ModuleAnswer app_command(std::string_view command) {
  if (command == "name") return nlohmann::json(kProductName);
  if (command == "version") return nlohmann::json(kVersion);
  if (command == "identifier") return nlohmann::json(kIdentifier);
  if (command == kShellVersionCommand) return nlohmann::json(kShellVersion);
  return std::nullopt;
}

}  // namespace vt
