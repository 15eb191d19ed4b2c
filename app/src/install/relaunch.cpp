/*
 * Restarts the application as a detached process. When the recorded executable lies in a bundle's
 * Contents/MacOS folder, it starts the program that the bundle's Info.plist names, taken from that
 * same folder. Otherwise it starts the recorded path itself. In both cases the program path is
 * argv[0] and the original arguments follow it.
 */
#include "install/relaunch.h"

#include "core/paths.h"
#include "install/bundle_path.h"
#include "install/info_plist.h"
#include "install/spawn.h"

namespace vt {

Relaunched relaunch_from(const std::string& recorded_exe_path, const std::vector<std::string>& args,
                         const Environment& environment) {
  if (recorded_exe_path.empty()) return Relaunched::kNothing;
  const auto folder = parent_path(recorded_exe_path);
  if (folder) {
    if (auto bundle = bundle_of_macos_folder(*folder)) {
      const std::string plist = join_path(join_path(*bundle, "Contents"), "Info.plist");
      if (auto name = read_bundle_executable(plist)) {
        const std::string program = join_path(*folder, *name);
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        // A failed start is not retried another way: the process ends with 0 regardless.
        (void)start_detached(program, argv, Streams::kNullDevice, environment);
        return Relaunched::kBundleExecutable;
      }
    }
  }
  // Also reached for a bundle whose Info.plist is missing, unreadable or names no executable.
  std::vector<std::string> argv{recorded_exe_path};
  argv.insert(argv.end(), args.begin(), args.end());
  (void)start_detached(recorded_exe_path, argv, Streams::kInherited, environment);
  return Relaunched::kRecordedExecutable;
}

}  // namespace vt
