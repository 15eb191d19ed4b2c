#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

/// The pages built into the program: key "/" + path below ui/ -> brotli-compressed bytes.
using AssetTable = std::map<std::string, std::string, std::less<>>;

/// The table generated from ui/ when the program is built.
AssetTable embedded_assets();

/// What the asset provider answers to one request.
struct AssetResponse {
  int status = 0;
  std::string content_type;
  /// Exactly the headers to send: Content-Type, Access-Control-Allow-Origin, Content-Length.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

/// The address under which an embedded page is shown: the bare origin for
/// "index.html", else the origin joined with "/" and the path.
std::string embedded_page_url(std::string_view asset_path);

/// The asset path a request URL names: cut at "?"/"#", the part after the
/// embedded-asset origin, one trailing "/" dropped, percent-decoded (invalid
/// UTF-8 as U+FFFD), "index.html" when empty, else without one leading "/".
std::string asset_path_for_url(std::string_view url);

/// Answers a request URL from the table: 200 with the decompressed asset of the
/// first key present among "/"+path, "/"+path+".html", "/"+path+"/index.html",
/// "/index.html"; 500 "asset not found: "+path when none can be produced.
AssetResponse resolve_asset_request(const AssetTable& table, std::string_view url);

/// Brotli-decompresses bytes into out; false when they are not one complete brotli stream.
bool brotli_decompress(std::string_view compressed, std::string& out);

}  // namespace vt
