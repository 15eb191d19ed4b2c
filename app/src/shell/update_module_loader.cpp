#include "shell/update_module_loader.h"

#include <dlfcn.h>

#include <utility>

#include "core/paths.h"

namespace vt {
namespace {

std::string dl_error_text() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "no reason given";
}

}  // namespace

Expected<UpdateModule> UpdateModule::load(const std::string& path, Mode mode) {
  ::dlerror();
  const int flags =
      RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE | (mode == Mode::kAlreadyLoaded ? RTLD_NOLOAD : 0);
  void* handle = ::dlopen(path.c_str(), flags);
  if (handle == nullptr) return Unexpected("dlopen " + path + ": " + dl_error_text());
  auto entry = reinterpret_cast<UpdateModuleEntryFn>(::dlsym(handle, kUpdateModuleEntry));
  if (entry == nullptr) {
    std::string error =
        "dlsym " + std::string(kUpdateModuleEntry) + " in " + path + ": " + dl_error_text();
    ::dlclose(handle);
    return Unexpected(std::move(error));
  }
  const UpdateModuleApi* api = entry();
  if (api == nullptr) {
    ::dlclose(handle);
    return Unexpected(std::string(kUpdateModuleEntry) + " in " + path + " gave nothing");
  }
  return UpdateModule(handle, api);
}

Expected<UpdateModule> UpdateModule::load_beside(const std::optional<std::string>& executable_path,
                                                 Mode mode) {
  const auto folder = executable_path ? parent_path(*executable_path) : std::nullopt;
  if (!folder) return Unexpected("update module: the running executable's folder is unknown");
  return load(join_path(*folder, kUpdateModuleFile), mode);
}

UpdateModule::UpdateModule(UpdateModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), api_(other.api_) {}

UpdateModule::~UpdateModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

}  // namespace vt
