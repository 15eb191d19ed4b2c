/*
 * Runs at build time: a later launch hands its directory and arguments to the running copy and
 * asks to exit, while the first copy starts a listener that on_exit drops again.
 */
#include "shell/single_instance_facility.h"

#include "core/identity.h"
#include "single_instance/hand_over.h"
#include "single_instance/launch_info.h"
#include "single_instance/socket_path.h"

namespace vt {

SingleInstanceFacility::SingleInstanceFacility(SecondInstanceCallback on_second_instance)
    : on_second_instance_(std::move(on_second_instance)) {}

Expected<BuildStep> SingleInstanceFacility::on_build(const ShellHandle& app) {
  const std::string path = single_instance_socket_path(kIdentifier);
  switch (try_hand_over(path, current_dir_or_empty(), process_arguments())) {
    case HandOverResult::kHandedOver:
      return BuildStep::kExitNow;
    case HandOverResult::kOrdinaryCopy:
      return BuildStep::kContinue;
    case HandOverResult::kFirstCopy:
      break;
  }
  // The callback holds copies of the handle and of on_second_instance_, not of this facility; when
  // the callback is empty, each handed-over launch does nothing.
  auto listener =
      Listener::start(path, [app, cb = on_second_instance_](const auto& args, const auto& cwd) {
        if (cb) cb(app, args, cwd);
      });
  // Without a listener this copy still runs; later launches just start copies of their own.
  if (listener) listener_ = std::move(*listener);
  return BuildStep::kContinue;
}

void SingleInstanceFacility::on_exit(const ShellHandle& app) {
  (void)app;
  listener_.reset();
}

}  // namespace vt
