#pragma once

#include <string>

namespace vt {

/// A wait status as text: "exit status: N", or "signal: N (NAME)" with
/// " (core dumped)" when a core file was written.
std::string exit_status_text(int wait_status);

}  // namespace vt
