/*
 * Linear search of the fixed module list by exact string equality.
 */
#include "commands/shell_modules.h"

#include <algorithm>

namespace vt {

bool is_shell_module(std::string_view module) {
  return std::find(kShellModules.begin(), kShellModules.end(), module) != kShellModules.end();
}

}  // namespace vt
