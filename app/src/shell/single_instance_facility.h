#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/facility.h"
#include "shell/shell_handle.h"
#include "single_instance/listener.h"

namespace vt {

/// Called on the listener's thread for each launch handed over to this copy.
using SecondInstanceCallback = std::function<void(
    const ShellHandle& app, const std::vector<std::string>& args, const std::string& cwd)>;

/// Keeps one copy per user running: a later launch hands its arguments and
/// working directory to the running copy and ends.
class SingleInstanceFacility final : public Facility {
 public:
  explicit SingleInstanceFacility(SecondInstanceCallback on_second_instance);
  /// Hands over and asks for an exit when a copy runs; else listens when this
  /// is the first copy; any other failure goes on silently as an ordinary copy.
  Expected<BuildStep> on_build(const ShellHandle& app) override;
  /// Stops listening and removes the socket file.
  void on_exit(const ShellHandle& app) override;

 private:
  SecondInstanceCallback on_second_instance_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace vt
