#pragma once

#include <optional>
#include <string>

#include "core/expected.h"
#include "update_module/update_module_api.h"

namespace vt {

/// The update module, loaded from beside the running executable. The module
/// stays mapped after the last holder is gone (RTLD_NODELETE): an Updater it
/// made and the exit handlers of its libraries keep pointing into it.
class UpdateModule {
 public:
  enum class Mode {
    kLoad,
    /// Only the module already loaded under the same path: after an update has
    /// replaced the bundle, the file there is another version's.
    kAlreadyLoaded,
  };
  /// Loads the module from `path`; the error names the failing call and why.
  static Expected<UpdateModule> load(const std::string& path, Mode mode = Mode::kLoad);
  /// load() of kUpdateModuleFile beside `executable_path`, the path recorded at start.
  static Expected<UpdateModule> load_beside(const std::optional<std::string>& executable_path,
                                            Mode mode = Mode::kLoad);

  UpdateModule(UpdateModule&& other) noexcept;
  UpdateModule& operator=(UpdateModule&&) = delete;
  UpdateModule(const UpdateModule&) = delete;
  UpdateModule& operator=(const UpdateModule&) = delete;
  ~UpdateModule();

  const UpdateModuleApi& api() const { return *api_; }

 private:
  UpdateModule(void* handle, const UpdateModuleApi* api) : handle_(handle), api_(api) {}
  void* handle_;
  const UpdateModuleApi* api_;
};

}  // namespace vt
