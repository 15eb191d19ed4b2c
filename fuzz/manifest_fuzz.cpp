// A release manifest from the update endpoint: a manifest that validates has a
// version that survives re-serialisation, a valid date when it has one, and
// exactly one way of naming its archives, each with an absolute URL.

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "update/http_get.h"
#include "update/manifest.h"
#include "update/rfc3339.h"
#include "update/version.h"

namespace {

void check_entry(const vt::PlatformEntry& e) { VT_FUZZ_CHECK(vt::is_absolute_url(e.url)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const auto doc = nlohmann::json::parse(vt::fuzz::as_text(data, size), nullptr, false);
  if (doc.is_discarded()) return 0;
  const auto m = vt::parse_release_manifest(doc);
  if (!m) {
    VT_FUZZ_CHECK(!m.error().empty());
    return 0;
  }
  VT_FUZZ_CHECK(doc.is_object());
  const auto again = vt::parse_semver(vt::to_string(m->version));
  VT_FUZZ_CHECK(again.ok());
  VT_FUZZ_CHECK(*again == m->version);
  if (m->pub_date) VT_FUZZ_CHECK(vt::is_rfc3339_date_time(*m->pub_date));
  VT_FUZZ_CHECK(m->platforms.has_value() != m->everywhere.has_value());
  if (m->everywhere) check_entry(*m->everywhere);
  if (m->platforms)
    for (const auto& [key, entry] : *m->platforms) check_entry(entry);
  return 0;
}
