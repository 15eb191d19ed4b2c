#pragma once

#include <string>
#include <vector>

#include "core/environment.h"

namespace vt {

/// What relaunch_from started, for the caller's record.
enum class Relaunched { kNothing, kBundleExecutable, kRecordedExecutable };

/// Starts the application again as a new instance, without waiting for it:
/// inside a bundle (X/Contents/MacOS) the program that X/Contents/Info.plist names
/// as CFBundleExecutable, with standard streams on the null device; otherwise, or
/// when Info.plist names none, `recorded_exe_path` itself with inherited streams.
/// `args` are the arguments the process was started with, program name excluded,
/// and `environment` the environment it was started with.
/// An empty `recorded_exe_path` starts nothing. The caller then exits with 0.
Relaunched relaunch_from(const std::string& recorded_exe_path, const std::vector<std::string>& args,
                         const Environment& environment);

}  // namespace vt
