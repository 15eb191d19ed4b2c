/*
 * Loads the update module with dlopen and rejects it before any call when its exported build
 * identity differs from VT_BUILD_ID. The handle and API table go into a move-only owner.
 * UpdateModuleFile opens the file once at start and later loads it through /proc/self/fd, so a
 * load reaches that file and not whatever lies at its path later.
 */
#include "shell/update_module_loader.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "build_id.h"
#include "core/io_error.h"
#include "core/paths.h"

namespace vt {
namespace {

/// Longest build identity quoted in an error.
constexpr size_t kQuotedIdMax = 64;

std::string dl_error_text() {
  const char* text = ::dlerror();
  return text != nullptr ? text : "no reason given";
}

}  // namespace

Expected<UpdateModule> UpdateModule::load(const std::string& path, Mode mode) {
  return load_as(path, path, mode);
}

Expected<UpdateModule> UpdateModule::load_as(const std::string& open_path, const std::string& name,
                                             Mode mode) {
  ::dlerror();
  const int flags =
      RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE | (mode == Mode::kAlreadyLoaded ? RTLD_NOLOAD : 0);
  void* handle = ::dlopen(open_path.c_str(), flags);
  if (handle == nullptr) return Unexpected("dlopen " + name + ": " + dl_error_text());
  // Checked before anything of the module is called: another build's module
  // expects other data from the program.
  const auto* id = static_cast<const char*>(::dlsym(handle, kUpdateModuleBuildId));
  // When VT_BUILD_ID is a string literal, sizeof counts its terminating NUL, so an id that merely
  // starts with this build's id does not match.
  if (id == nullptr || std::strncmp(id, VT_BUILD_ID, sizeof(VT_BUILD_ID)) != 0) {
    const std::string theirs = id == nullptr
                                   ? "no build identity"
                                   : "build " + std::string(id, ::strnlen(id, kQuotedIdMax));
    ::dlclose(handle);
    return Unexpected("update module " + name + " is of another build (" + theirs +
                      ", this program is build " + VT_BUILD_ID + ")");
  }
  auto entry = reinterpret_cast<UpdateModuleEntryFn>(::dlsym(handle, kUpdateModuleEntry));
  if (entry == nullptr) {
    std::string error =
        "dlsym " + std::string(kUpdateModuleEntry) + " in " + name + ": " + dl_error_text();
    ::dlclose(handle);
    return Unexpected(std::move(error));
  }
  const UpdateModuleApi* api = entry(VT_BUILD_ID);
  if (api == nullptr) {
    ::dlclose(handle);
    return Unexpected(std::string(kUpdateModuleEntry) + " in " + name + " gave nothing");
  }
  return UpdateModule(handle, api);
}

// The moved-from object's handle is set to null, so only one destructor calls dlclose.
UpdateModule::UpdateModule(UpdateModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), api_(other.api_) {}

UpdateModule::~UpdateModule() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

UpdateModuleFile UpdateModuleFile::open_beside(const std::optional<std::string>& executable_path) {
  const auto folder = executable_path ? parent_path(*executable_path) : std::nullopt;
  if (!folder) return {UniqueFd(), "", "update module: the running executable's folder is unknown"};
  std::string path = join_path(*folder, kUpdateModuleFile);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    std::string error = "open " + path + ": " + io_error_text(errno);
    return {UniqueFd(), std::move(path), std::move(error)};
  }
  return {std::move(fd), std::move(path), ""};
}

Expected<UpdateModule> UpdateModuleFile::load(UpdateModule::Mode mode) const {
  // A failed open at start is reported here with the error text that open_beside kept.
  if (!fd_.valid()) return Unexpected(error_);
  // The descriptor names the file opened at start, even once another lies at its path.
  return UpdateModule::load_as("/proc/self/fd/" + std::to_string(fd_.get()),
                               path_ + " (opened at start)", mode);
}

}  // namespace vt
