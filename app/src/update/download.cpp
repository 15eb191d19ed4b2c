/*
 * Downloads a release archive into a newly made marked folder and checks its minisign signature
 * before returning it. The DownloadedArchive owns the folder from the moment the file path is
 * known. As a result, every error return after that point removes the folder and whatever was
 * written into it. A caller only ever receives an archive that verify_signature_file accepted.
 */
#include "update/download.h"

#include <fcntl.h>

#include <optional>

#include "core/io_error.h"
#include "core/paths.h"
#include "core/unique_fd.h"
#include "install/temp_folders.h"
#include "update/http_get.h"
#include "update/signature.h"

namespace vt {
namespace {

constexpr std::string_view kAcceptArchive = "application/octet-stream";
constexpr const char* kArchiveName = "update.tar.gz";

}  // namespace

Expected<DownloadedArchive> download_update(const AvailableUpdate& update,
                                            std::string_view pubkey_b64,
                                            const DownloadOptions& options) {
  const std::vector<std::string> folders =
      options.folders.empty() ? std::vector<std::string>{system_temp_dir()} : options.folders;
  std::optional<MarkedFolder> folder;
  std::string why;
  // Base folders are tried in order, and the first one where make_marked_folder succeeds is used.
  // When none works, only the last failure's text is reported.
  for (const auto& base : folders) {
    auto made = make_marked_folder(base, kDownloadFolderPrefix);
    if (made) {
      folder.emplace(std::move(*made));
      break;
    }
    why = made.error();
  }
  if (!folder) return Unexpected("download: " + why);
  const std::string folder_path = folder->path();
  // The archive object is built before the file exists, so that its destructor cleans up on every
  // later error.
  DownloadedArchive archive(join_path(folder_path, kArchiveName), std::move(folder));

  // O_EXCL with O_NOFOLLOW fails if anything, a symlink included, already sits at the path. Mode
  // 0600 keeps the file to its owner.
  UniqueFd fd(
      ::open(archive.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid())
    return Unexpected("download: cannot create " + archive.path() + ": " + last_io_error_text());
  auto status = http_get_to_file(update.download_url, kAcceptArchive, fd.get(), options.max_bytes);
  if (!status) return Unexpected("download: " + status.error());
  if (*status < 200 || *status > 299)
    return Unexpected("download: GET " + update.download_url + " answered status " +
                      std::to_string(*status));
  // The descriptor is released and closed here so that a failing close becomes an error, since
  // close can report a deferred write error. The signature is then checked from the file on disk.
  if (::close(fd.release()) != 0)
    return Unexpected("download: cannot write " + archive.path() + ": " + last_io_error_text());
  auto ok = verify_signature_file(archive.path(), update.signature, update.version, pubkey_b64);
  if (!ok) return Unexpected("download: " + ok.error());
  return archive;
}

}  // namespace vt
