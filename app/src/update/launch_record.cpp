/*
 * Builds a LaunchRecord from the executable's current path, copies of the arguments and the
 * current environment.
 */
#include "update/launch_record.h"

#include "core/paths.h"

namespace vt {

LaunchRecord record_launch(int argc, char** argv) {
  LaunchRecord r{
      .executable_path = current_exe_path(), .args = {}, .environment = current_environment()};
  // Starting at 1 drops the program name, so with argc of 1 or less args stays empty.
  for (int i = 1; i < argc; ++i) r.args.emplace_back(argv[i]);
  return r;
}

}  // namespace vt
