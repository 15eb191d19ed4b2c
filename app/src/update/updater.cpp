#include "update/updater.h"

#include "install/bundle_path.h"
#include "install/temp_folders.h"
#include "update/download.h"
#include "update/updater_config.h"

namespace vt {

Expected<Updater> make_updater(const nlohmann::json& plugins,
                               const std::optional<std::string>& executable_path,
                               InstallOptions install_options) {
  auto config = updater_config_from_settings(plugins);
  if (!config) return Unexpected(config.error());
  if (!executable_path || executable_path->empty())
    return Unexpected("updater: the running executable's path is unknown");
  const std::string exe = *executable_path;
  // Outside a bundle an update could never be installed, so it is not offered.
  if (auto bundle = real_bundle_of_exe(exe); !bundle)
    return Unexpected("updater: " + bundle.error());
  const UpdaterConfig cfg = std::move(*config);
  return Updater{
      .check_release = [cfg] { return check_release(cfg); },
      .download_update =
          [cfg, exe, temp = install_options.temp_dir](const AvailableUpdate& u) {
            // Where the install unpacks: on the bundle's file system when it can,
            // not in a temporary folder that may be held in memory.
            auto bundle = real_bundle_of_exe(exe);
            const std::string temp_dir = temp.empty() ? system_temp_dir() : temp;
            return download_update(
                u, cfg.pubkey,
                {.folders = bundle ? temp_bases(*bundle, temp_dir) : std::vector{temp_dir}});
          },
      .verify_signature =
          [cfg](const DownloadedArchive& archive, const AvailableUpdate& u) {
            return verify_signature_file(archive.path(), u.signature, u.version, cfg.pubkey);
          },
      .install_update =
          [exe, opts = std::move(install_options)](const DownloadedArchive& archive) {
            return install_update_file(archive.path(), exe, opts);
          },
  };
}

}  // namespace vt
