/*
 * Checks how embedded assets are served. A request URL is mapped to an asset path, and an ordered
 * lookup in a table of Brotli-compressed entries picks what answers it. The body is then
 * decompressed and, for HTML, repaired, and the response gets its status, content type and
 * headers. The local compress helper builds table entries, and the last tests check the table
 * built into the program against the UI source file.
 */
#include "context/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vt {
namespace {

std::string compress(const std::string& in) {
  // Brotli's worst-case bound plus slack sizes the buffer. size is passed in as capacity and comes
  // back as the real compressed length, which the resize then applies.
  size_t size = BrotliEncoderMaxCompressedSize(in.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(
      BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, in.size(),
      reinterpret_cast<const uint8_t*>(in.data()), &size, reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// Reads the file raw in binary mode so the bytes compare exactly with the decompressed page. A
// file that cannot be opened yields an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

constexpr char kPage[] = "<!doctype html><p>start</p>\n";

TEST(AssetPath, Resolution) {
  struct Case {
    std::string url, path;
  } cases[] = {
      {"vantorel://localhost", "index.html"},
      {"vantorel://localhost/", "index.html"},
      {"vantorel://localhost/index.html", "index.html"},
      {"vantorel://localhost/index", "index"},
      {"vantorel://localhost/index.html?x=1#top", "index.html"},
      {"vantorel://localhost/?q#f", "index.html"},
      {"vantorel://localhost#frag", "index.html"},
      {"vantorel://localhost/%69ndex%2Ehtml", "index.html"},
      {"vantorel://localhost/a/b/", "a/b"},
      {"vantorel://localhost//x", "/x"},  // only one leading "/" goes
      {"vantorel://localhost/%ff%41",
       "\xEF\xBF\xBD"
       "A"},
      {"vantorel://localhost/%e2%98", "\xEF\xBF\xBD"},  // a cut sequence is one U+FFFD
      {"vantorel://localhost/%zz", "%zz"},
      {"vantorel://other/index.html", "index.html"},  // another host: no path
      {"http://127.0.0.1:5173/x", "index.html"},
      {"", "index.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_path_for_url(c.url), c.path) << c.url;
}

// Lookup falls back to the root page, so even missing paths and foreign hosts get 200 with the
// start page. Content-Length uses sizeof minus 1 to leave out the array's terminating NUL.
TEST(ResolveAssetRequest, EveryPathAnswersTheStartPage) {
  AssetTable table{{"/index.html", compress(kPage)}};
  for (const char* url :
       {"vantorel://localhost", "vantorel://localhost/", "vantorel://localhost/index.html",
        "vantorel://localhost/index", "vantorel://localhost/index.html?a=b#c",
        "vantorel://localhost/%69ndex.html", "vantorel://localhost/nothing/here",
        "vantorel://elsewhere/x"}) {
    AssetResponse r = resolve_asset_request(table, url);
    EXPECT_EQ(r.status, 200) << url;
    EXPECT_EQ(r.body, kPage) << url;
    EXPECT_EQ(r.content_type, "text/html") << url;
    using Headers = decltype(r.headers);
    EXPECT_EQ(r.headers, (Headers{{"Content-Type", "text/html"},
                                  {"Access-Control-Allow-Origin", "vantorel://localhost"},
                                  {"Content-Length", std::to_string(sizeof kPage - 1)}}))
        << url;
  }
}

TEST(ResolveAssetRequest, KeysInOrder) {
  // The lookup tries the exact key first, then the key plus ".html", then the folder's index.html,
  // and last the root page.
  AssetTable table{{"/index.html", compress("root")},
                   {"/a", compress("exact")},
                   {"/b.html", compress("with extension")},
                   {"/c/index.html", compress("folder index")}};
  EXPECT_EQ(resolve_asset_request(table, "vantorel://localhost/a").body, "exact");
  EXPECT_EQ(resolve_asset_request(table, "vantorel://localhost/b").body, "with extension");
  EXPECT_EQ(resolve_asset_request(table, "vantorel://localhost/c/").body, "folder index");
  EXPECT_EQ(resolve_asset_request(table, "vantorel://localhost/d").body, "root");
  // Content type follows the extension of the matched key. "/a" has none, so it is served as
  // application/octet-stream.
  EXPECT_EQ(resolve_asset_request(table, "vantorel://localhost/a").content_type,
            "application/octet-stream");
}

TEST(ResolveAssetRequest, HtmlWithInvalidUtf8IsRepaired) {
  // HTML bodies are checked as UTF-8, and the stray 0xff byte becomes U+FFFD.
  AssetTable table{{"/index.html", compress("a\xff"
                                            "b")}};
  EXPECT_EQ(resolve_asset_request(table, "vantorel://localhost").body,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(ResolveAssetRequest, EmptyTableAnswers500) {
  // With no root page to fall back on, the answer is a plain-text 500. The message names the
  // decoded path, so "%20" becomes a space and the query is dropped.
  AssetResponse r = resolve_asset_request(AssetTable{}, "vantorel://localhost/some%20page?x");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.content_type, "text/plain");
  EXPECT_EQ(r.body, "asset not found: some page");
  using Headers = decltype(r.headers);
  EXPECT_EQ(r.headers, (Headers{{"Content-Type", "text/plain"},
                                {"Access-Control-Allow-Origin", "vantorel://localhost"},
                                {"Content-Length", std::to_string(r.body.size())}}));
  EXPECT_EQ(resolve_asset_request(AssetTable{}, "vantorel://localhost").body,
            "asset not found: index.html");
}

TEST(ResolveAssetRequest, CorruptEntryAnswers500) {
  // An entry that fails to decompress is reported the same way as a missing one.
  AssetTable table{{"/index.html", "not brotli at all"}};
  AssetResponse r = resolve_asset_request(table, "vantorel://localhost/");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "asset not found: index.html");
}

TEST(BrotliDecompress, TruncatedStreamFails) {
  std::string packed = compress(std::string(5000, 'x') + "tail");
  std::string out;
  ASSERT_TRUE(brotli_decompress(packed, out));
  EXPECT_EQ(out, std::string(5000, 'x') + "tail");
  // Decompression must use up the whole stream exactly, so both a cut-off stream and trailing
  // bytes fail.
  EXPECT_FALSE(brotli_decompress(packed.substr(0, packed.size() - 2), out));
  EXPECT_FALSE(brotli_decompress(packed + "extra", out));
}

TEST(EmbeddedAssets, HoldTheStartPageFromUi) {
  AssetTable table = embedded_assets();
  ASSERT_EQ(table.size(), 1u);
  ASSERT_EQ(table.begin()->first, "/index.html");
  // VT_SOURCE_DIR must be defined at build time, pointing at the source tree that holds
  // ui/index.html.
  const std::string page = read_file(std::string(VT_SOURCE_DIR) + "/ui/index.html");
  ASSERT_FALSE(page.empty());
  EXPECT_LT(table.begin()->second.size(), page.size());  // stored compressed
  AssetResponse r = resolve_asset_request(table, "vantorel://localhost");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, page);
}

TEST(EmbeddedPageUrl, IndexIsTheBareOrigin) {
  // Only index.html maps to the bare origin; any other page is added as a path.
  EXPECT_EQ(embedded_page_url("index.html"), "vantorel://localhost");
  EXPECT_EQ(embedded_page_url("other.html"), "vantorel://localhost/other.html");
}

}  // namespace
}  // namespace vt
