#pragma once

#include <string>

#include "core/environment.h"
#include "core/expected.h"

namespace vt {

struct Server;

/// What the supervisor and the update code need of the running application:
/// the shell's path resolver, the registered shared state and the environment
/// at start. The shell
/// implements it; tests give their own.
class AppHandle {
 public:
  virtual ~AppHandle() = default;
  /// The per-user application local data folder, or the resolver's error text.
  virtual Expected<std::string> app_local_data_dir() const = 0;
  /// The bundle's resources folder, or the resolver's error text.
  virtual Expected<std::string> resource_dir() const = 0;
  /// The registered `Server` state.
  virtual Server& server() const = 0;
  /// The environment this process started with, before the process changed any of
  /// it for itself; the programs it starts begin from this one.
  virtual const Environment& start_environment() const = 0;
};

}  // namespace vt
