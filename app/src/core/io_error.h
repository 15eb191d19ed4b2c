#pragma once

#include <string>

namespace vt {

/// The text of an operating-system error: the system's description, then
/// " (os error N)".  For example "No such file or directory (os error 2)".
std::string io_error_text(int err);

/// io_error_text for the current errno.
std::string last_io_error_text();

}  // namespace vt
