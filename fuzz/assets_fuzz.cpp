// Requests for embedded pages: every request URL names a valid UTF-8 asset
// path, the built-in table always answers (the start page is the fallback),
// and an answer is exactly the decompressed entry it names, its length right.

#include <string>

#include "context/assets.h"
#include "core/utf8.h"
#include "fuzz_check.h"

namespace {

const vt::AssetTable& table() {
  static const vt::AssetTable t = vt::embedded_assets();
  return t;
}

std::string header(const vt::AssetResponse& r, std::string_view name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return "<none>";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string url(vt::fuzz::as_text(data, size));
  const std::string path = vt::asset_path_for_url(url);
  // "vantorel://localhost/" names the start page.
  if (url == "vantorel://localhost" || url == "vantorel://localhost/")
    VT_FUZZ_CHECK(path == "index.html");
  VT_FUZZ_CHECK(vt::is_valid_utf8(path));
  VT_FUZZ_CHECK(vt::asset_path_for_url(url + "?q#f") == path);

  const auto r = vt::resolve_asset_request(table(), url);
  VT_FUZZ_CHECK(r.status == 200);
  VT_FUZZ_CHECK(header(r, "Content-Length") == std::to_string(r.body.size()));
  VT_FUZZ_CHECK(header(r, "Content-Type") == r.content_type);
  bool from_a_candidate = false;
  for (const std::string& key :
       {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
    const auto it = table().find(key);
    if (it == table().end()) continue;
    std::string body;
    VT_FUZZ_CHECK(vt::brotli_decompress(it->second, body));
    from_a_candidate = body == r.body;
    break;
  }
  VT_FUZZ_CHECK(from_a_candidate);

  // The same URL against a table without the fallback: not found names the path.
  const vt::AssetTable empty;
  const auto missing = vt::resolve_asset_request(empty, url);
  VT_FUZZ_CHECK(missing.status == 500);
  VT_FUZZ_CHECK(missing.body == "asset not found: " + path);
  return 0;
}
