#pragma once

#include <optional>
#include <string>

#include "core/expected.h"
#include "core/unique_fd.h"
#include "update_module/update_module_api.h"

namespace vt {

/// The update module, loaded only when it is of this program's build. The module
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
  /// Loads the module from `path` and checks its build identity before any call
  /// into it; the error names the failing call, or says that it is another build's.
  static Expected<UpdateModule> load(const std::string& path, Mode mode = Mode::kLoad);

  UpdateModule(UpdateModule&& other) noexcept;
  UpdateModule& operator=(UpdateModule&&) = delete;
  UpdateModule(const UpdateModule&) = delete;
  UpdateModule& operator=(const UpdateModule&) = delete;
  ~UpdateModule();

  const UpdateModuleApi& api() const { return *api_; }

 private:
  friend class UpdateModuleFile;
  static Expected<UpdateModule> load_as(const std::string& open_path, const std::string& name,
                                        Mode mode);
  UpdateModule(void* handle, const UpdateModuleApi* api) : handle_(handle), api_(api) {}
  void* handle_;
  const UpdateModuleApi* api_;
};

/// The update module's file, opened when the process starts. Loading it later
/// loads that file, whatever an update has put at its path meanwhile. Keep it
/// for the whole process: a loaded module is known by its descriptor's number.
class UpdateModuleFile {
 public:
  /// Opens kUpdateModuleFile beside `executable_path` (the path recorded at
  /// start); a failure is kept and given by load().
  static UpdateModuleFile open_beside(const std::optional<std::string>& executable_path);
  /// UpdateModule::load() of the file opened at start.
  Expected<UpdateModule> load(UpdateModule::Mode mode = UpdateModule::Mode::kLoad) const;

 private:
  UpdateModuleFile(UniqueFd fd, std::string path, std::string error)
      : fd_(std::move(fd)), path_(std::move(path)), error_(std::move(error)) {}
  UniqueFd fd_;
  std::string path_;
  /// Why the file could not be opened, when fd_ is not valid.
  std::string error_;
};

}  // namespace vt
