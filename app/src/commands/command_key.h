#pragma once

#include <string>
#include <string_view>

namespace vt {

/// A command key split into what it names.
struct CommandKeyForm {
  /// True for "plugin:<module>|<command>"; false for an application command.
  bool is_module_command = false;
  /// Text after "plugin:" up to the first "|".
  std::string module;
  /// Text after that "|" up to the next "|" or the end; empty without a "|".
  std::string command;
};

/// Splits a key as sent by a page; any key not starting "plugin:" is an application command.
CommandKeyForm parse_command_key(std::string_view key);

}  // namespace vt
