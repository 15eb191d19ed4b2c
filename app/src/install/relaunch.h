#pragma once

#include <string>
#include <vector>

namespace vt {

/// What relaunch_from started, for the caller's record.
enum class Relaunched { kNothing, kBundleExecutable, kRecordedExecutable };

/// Starts the application again as a new instance, without waiting for it:
/// inside a bundle (X/Contents/MacOS) the program that X/Contents/Info.plist names
/// as CFBundleExecutable, with standard streams on the null device; otherwise, or
/// when Info.plist names none, `recorded_exe_path` itself with inherited streams.
/// `args` are the arguments the process was started with, program name excluded.
/// An empty `recorded_exe_path` starts nothing. The caller then exits with 0.
Relaunched relaunch_from(const std::string& recorded_exe_path,
                         const std::vector<std::string>& args);

}  // namespace vt
