#pragma once

#include "core/expected.h"
#include "shell/shell_handle.h"
#include "shell/update_module_loader.h"
#include "update/launch_record.h"

namespace vt {

/// Starts the delayed update-check thread for `app` unless VT_NO_UPDATE_CHECK is
/// set or the updater key is unusable; true when started. The error
/// ("failed to spawn thread: ...") must stop the process.
Expected<bool> schedule_update_check(const ShellHandle& app);

/// One whole update check for `app` with its dialogs, on the calling thread;
/// returns unless it restarts the application. Uses the UpdateModuleFile that
/// `app` manages.
void check_for_update(const ShellHandle& app);

/// Starts the application again from `launch` through the update module of
/// `module_file`, which the update check has loaded; does nothing when it has not.
void relaunch_after_update(const LaunchRecord& launch, const UpdateModuleFile& module_file);

}  // namespace vt
