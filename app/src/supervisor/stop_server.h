#pragma once

#include "core/app_handle.h"

namespace vt {

/// Takes the server child out of `app.server()`, kills and reaps it, then runs
/// `kill` on the process runtime.json names by pid (unless it is the child, this
/// process, or outside 2..2147483647). Does nothing when there was no child.
void stop_server(const AppHandle& app);

}  // namespace vt
