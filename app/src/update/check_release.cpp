/*
 * Finds out whether a newer release has been published. Each configured endpoint has its
 * placeholders filled in and is fetched as JSON through http_get. Each response is then validated
 * by parse_release_manifest, and the first valid manifest stops the search. When its version is
 * above the running one, the entry for this build's platform key, or the manifest's top-level url
 * and signature, is copied into an AvailableUpdate together with the versions, notes and date.
 */
#include "update/check_release.h"

#include <nlohmann/json.hpp>

#include "update/http_get.h"
#include "update/target.h"
#include "update/version.h"

namespace vt {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a value that itself contains the pattern is
  // never scanned again and the loop always ends.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

constexpr std::string_view kAcceptJson = "application/json";

}  // namespace

std::string substitute_url_variables(std::string url, std::string_view current_version) {
  const std::pair<std::string_view, std::string_view> vars[] = {
      {"current_version", current_version},
      {"target", kTargetOs},
      {"arch", kTargetArch},
      {"bundle_type", kTargetBundleType},
  };
  // The percent-encoded placeholders are replaced first, then the plain ones. A URL may therefore
  // mix both forms and still have every variable filled.
  for (const auto& [name, value] : vars)
    replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : vars) replace_all(url, "{{" + std::string(name) + "}}", value);
  return url;
}

Expected<std::optional<AvailableUpdate>> check_release(const UpdaterConfig& config) {
  auto current = parse_semver(config.current_version);
  if (!current) return Unexpected("running version: " + current.error());
  if (config.endpoints.empty()) return Unexpected("no update endpoint is configured");

  // last_error holds the latest recorded failure. It is cleared once any endpoint yields a
  // manifest, so a failure at an earlier endpoint does not hide a later success.
  std::optional<std::string> last_error;
  std::optional<ReleaseManifest> manifest;
  for (const auto& endpoint : config.endpoints) {
    std::string url = substitute_url_variables(endpoint, config.current_version);
    // A URL that is not absolute ends the whole check at once instead of moving on to the next
    // endpoint. The same holds for a body that is not JSON.
    if (!is_absolute_url(url)) return Unexpected("update endpoint is not a valid URL: " + url);
    auto resp = http_get(url, kAcceptJson, kMaxManifestBytes);
    if (!resp) {
      last_error = resp.error();
      continue;
    }
    // 204 means there is no update and stops the search. Any other non-2xx status moves to the
    // next endpoint without recording an error, so when every endpoint answers that way the result
    // is the generic error below.
    if (resp->status == 204) return std::optional<AvailableUpdate>();
    if (resp->status < 200 || resp->status > 299) continue;
    auto doc = nlohmann::json::parse(resp->body, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return Unexpected("GET " + url + ": the response body is not JSON");
    auto parsed = parse_release_manifest(doc);
    if (!parsed) {
      last_error = "GET " + url + ": " + parsed.error();
      continue;
    }
    manifest = std::move(*parsed);
    last_error.reset();
    break;
  }
  if (last_error) return Unexpected(*last_error);
  if (!manifest) return Unexpected("no valid release found at any update endpoint");

  // Equal versions count as no update; only a strictly higher manifest version is offered.
  if (compare_versions(manifest->version, *current) <= 0) return std::optional<AvailableUpdate>();

  AvailableUpdate update;
  if (manifest->platforms) {
    const PlatformEntry* entry = nullptr;
    // Keys are tried in kTargetKeys order, and the first one present in the map wins.
    // update.target records which key that was.
    for (auto key : kTargetKeys) {
      if (auto it = manifest->platforms->find(std::string(key)); it != manifest->platforms->end()) {
        entry = &it->second;
        update.target = key;
        break;
      }
    }
    if (!entry)
      return Unexpected("release manifest has no platform entry for " +
                        std::string(kTargetKeys[0]) + " or " + std::string(kTargetKeys[1]));
    update.download_url = entry->url;
    update.signature = entry->signature;
  } else {
    // Without a platforms map, parse_release_manifest has filled everywhere, so this entry is
    // present here.
    update.target = kTargetKeys[0];
    update.download_url = manifest->everywhere->url;
    update.signature = manifest->everywhere->signature;
  }
  update.version = to_string(manifest->version);
  update.current_version = to_string(*current);
  update.notes = manifest->notes;
  update.pub_date = manifest->pub_date;
  update.manifest = std::move(*manifest);
  return std::optional<AvailableUpdate>(std::move(update));
}

}  // namespace vt
