#pragma once

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "context/app_context.h"
#include "core/expected.h"
#include "shell/facility.h"
#include "shell/run_event.h"
#include "shell/shell_handle.h"

namespace vt {

using SetupHook = std::function<Expected<Done>(const ShellHandle& app)>;
using RunEventCallback = std::function<void(const ShellHandle& app, RunEvent event)>;
/// Starts the program again after a requested restart; the shell then exits with 0.
using RelaunchHook = std::function<void()>;

/// A built application, ready to run its event loop.
class App {
 public:
  explicit App(ShellHandle handle) : handle_(std::move(handle)) {}
  const ShellHandle& handle() const { return handle_; }
  /// Runs the event loop and ends the process from inside: after the exit event
  /// and the exit clean-up, with the relaunch and 0 when a restart was asked for,
  /// else with the loop's exit code (0 for a normal end).
  [[noreturn]] void run(RunEventCallback on_event);

 private:
  ShellHandle handle_;
};

/// Collects what the application is made of before it is built.
class AppBuilder {
 public:
  AppBuilder();
  /// Adds a facility; facilities are built and cleaned up in the order added.
  AppBuilder& facility(std::unique_ptr<Facility> f);
  /// Registers shared state by its type; a second value of the same type is ignored.
  template <typename T>
  AppBuilder& manage(std::shared_ptr<T> value) {
    states_.try_emplace(std::type_index(typeid(T)), std::move(value));
    return *this;
  }
  /// Replaces the setup hook (the default does nothing).
  AppBuilder& setup(SetupHook hook);
  /// Sets what a requested restart runs after the exit clean-up.
  AppBuilder& relaunch(RelaunchHook hook);
  /// Creates the event loop, the asset provider and the default icon, then runs the
  /// facilities' build hooks in order. Must run on the thread that will run the loop.
  Expected<App> build(AppContext context);

 private:
  std::vector<std::unique_ptr<Facility>> facilities_;
  std::map<std::type_index, std::shared_ptr<void>> states_;
  SetupHook setup_;
  RelaunchHook relaunch_;
};

}  // namespace vt
