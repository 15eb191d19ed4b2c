#pragma once

#include <string>
#include <string_view>

#include "shell/shell_handle.h"

namespace vt {

/// Blocks on an information dialog without a parent whose buttons are `ok` (first,
/// default) and `cancel`; true only when `ok` was chosen.
bool ask(const ShellHandle& app, std::string_view title, std::string message, std::string_view ok,
         std::string_view cancel);

/// Blocks on a warning dialog without a parent with the single default button until it is closed.
void tell(const ShellHandle& app, std::string_view title, std::string message);

}  // namespace vt
