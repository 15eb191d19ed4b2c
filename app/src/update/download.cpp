#include "update/download.h"

#include "update/http_get.h"
#include "update/signature.h"

namespace vt {
namespace {

constexpr std::string_view kAcceptArchive = "application/octet-stream";

}  // namespace

Expected<std::string> download_update(const AvailableUpdate& update, std::string_view pubkey_b64) {
  // No size limit: the archive is held whole until it is installed.
  auto resp = http_get(update.download_url, kAcceptArchive);
  if (!resp) return Unexpected("download: " + resp.error());
  if (resp->status < 200 || resp->status > 299)
    return Unexpected("download: GET " + update.download_url + " answered status " +
                      std::to_string(resp->status));
  auto ok = verify_signature(resp->body, update.signature, update.version, pubkey_b64);
  if (!ok) return Unexpected("download: " + ok.error());
  return std::move(resp->body);
}

}  // namespace vt
