#include "update/updater.h"

#include "install/bundle_path.h"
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
          [cfg, temp = install_options.temp_dir](const AvailableUpdate& u) {
            return download_update(u, cfg.pubkey, {.temp_dir = temp});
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
