/*
 * Turns a parsed JSON document into a ReleaseManifest, stopping at the first member that is
 * missing, mistyped or malformed and naming it in the error. Strings are read through
 * optional_string, which treats null like absence. The version is parsed as semver after
 * strip_leading_v. Download locations come either from a platforms object of per-target entries or
 * from top-level url and signature members, each checked by parse_entry.
 */
#include "update/manifest.h"

#include "update/http_get.h"
#include "update/rfc3339.h"

namespace vt {
namespace {

using Json = nlohmann::json;

/// The member as a string; nothing when absent or null; an error for another type.
Expected<std::optional<std::string>> optional_string(const Json& obj, const char* name,
                                                     const std::string& where) {
  auto it = obj.find(name);
  // A null member is treated exactly like a missing one.
  if (it == obj.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return Unexpected(where + "\"" + name + "\" is not a string");
  return std::optional<std::string>(it->get<std::string>());
}

Expected<PlatformEntry> parse_entry(const Json& obj, const std::string& where) {
  auto url = optional_string(obj, "url", where);
  if (!url) return Unexpected(url.error());
  if (!*url) return Unexpected(where + "\"url\" is missing");
  // url is validated before signature is read, so a manifest lacking both reports the url.
  if (!is_absolute_url(**url))
    return Unexpected(where + "\"url\" is not a valid absolute URL: " + **url);
  auto sig = optional_string(obj, "signature", where);
  if (!sig) return Unexpected(sig.error());
  if (!*sig) return Unexpected(where + "\"signature\" is missing");
  return PlatformEntry{.url = std::move(**url), .signature = std::move(**sig)};
}

}  // namespace

Expected<ReleaseManifest> parse_release_manifest(const Json& doc) {
  const std::string top = "release manifest: ";
  if (!doc.is_object()) return Unexpected(top + "not a JSON object");
  ReleaseManifest m;

  // "name" is accepted in place of "version".
  auto version = optional_string(doc, "version", top);
  if (!version) return Unexpected(version.error());
  // Only an absent or null "version" falls back to "name". A "version" of the wrong type is an
  // error even when "name" would be valid.
  if (!*version) {
    version = optional_string(doc, "name", top);
    if (!version) return Unexpected(version.error());
  }
  if (!*version) return Unexpected(top + "\"version\" is missing");
  auto semver = parse_semver(strip_leading_v(**version));
  if (!semver) return Unexpected(top + "\"version\" " + semver.error());
  m.version = std::move(*semver);

  auto notes = optional_string(doc, "notes", top);
  if (!notes) return Unexpected(notes.error());
  m.notes = std::move(*notes);

  auto pub_date = optional_string(doc, "pub_date", top);
  if (!pub_date) return Unexpected(pub_date.error());
  // An absent pub_date is allowed, but a present one must pass is_rfc3339_date_time.
  if (*pub_date && !is_rfc3339_date_time(**pub_date))
    return Unexpected(top + "\"pub_date\" is not an RFC 3339 date-time: " + **pub_date);
  m.pub_date = std::move(*pub_date);

  auto platforms = doc.find("platforms");
  // A null "platforms" counts as absent and selects the top-level url and signature.
  if (platforms != doc.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return Unexpected(top + "\"platforms\" is not an object");
    std::map<std::string, PlatformEntry> entries;
    for (const auto& [key, value] : platforms->items()) {
      std::string where = top + "platform \"" + key + "\": ";
      // Every platform entry is validated, not only this build's, so one bad entry rejects the
      // whole manifest. An empty object yields an empty map, which check_release then reports as
      // having no entry for this target.
      if (!value.is_object()) return Unexpected(where + "not an object");
      auto entry = parse_entry(value, where);
      if (!entry) return Unexpected(entry.error());
      entries.emplace(key, std::move(*entry));
    }
    m.platforms = std::move(entries);
  } else {
    auto entry = parse_entry(doc, top);
    if (!entry) return Unexpected(entry.error());
    m.everywhere = std::move(*entry);
  }
  return m;
}

}  // namespace vt
