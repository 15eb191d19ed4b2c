#include "commands/module_commands.h"

namespace vt {

// A resource id names something a command made and the page may release. No command of
// this shell makes one, so no id is ever open.
ModuleAnswer resources_command(std::string_view command, const nlohmann::json& args) {
  if (command != "close") return std::nullopt;
  auto rid = number_arg(args, command, "rid");
  if (!rid) return Unexpected(rid.error());
  return Unexpected("resource id " + std::to_string(*rid) + " is not open");
}

}  // namespace vt
