/*
 * Splits a page's command key into module and command names. For example, "plugin:window|title|x"
 * gives module "window" and command "title". "plugin:app" gives module "app" with an empty
 * command, and "window|title" is an application command.
 */
#include "commands/command_key.h"

namespace vt {

namespace {
constexpr std::string_view kModulePrefix = "plugin:";
}

CommandKeyForm parse_command_key(std::string_view key) {
  if (key.substr(0, kModulePrefix.size()) != kModulePrefix) return {};
  std::string_view rest = key.substr(kModulePrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos)
    return {.is_module_command = true, .module = std::string(rest), .command = {}};
  std::string_view command = rest.substr(bar + 1);
  return {.is_module_command = true,
          .module = std::string(rest.substr(0, bar)),
          .command = std::string(command.substr(0, command.find('|')))};
}

}  // namespace vt
