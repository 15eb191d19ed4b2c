#pragma once

#include <functional>
#include <string>
#include <variant>

#include "core/expected.h"

namespace vt {

/// Runs an sh script with administrator rights and waits for it; success only
/// when the script ran and exited with status 0.
using AdminRunner = std::function<Expected<std::monostate>(const std::string& script)>;

/// The system's way: `pkexec /bin/sh -c <script>`, which shows the system's own
/// authentication prompt. Runs on the calling thread and blocks while the prompt
/// is open; a cancelled or refused prompt is a failure.
Expected<std::monostate> run_with_pkexec(const std::string& script);

}  // namespace vt
