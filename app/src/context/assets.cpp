/*
 * Serves the embedded, Brotli-compressed page assets. asset_path_for_url turns a request URL on
 * the asset origin into a path. resolve_asset_request tries several table keys for that path,
 * decompresses the first one found and builds the response. embedded_page_url maps an asset path
 * back to a URL. HTML bodies are made valid UTF-8 before they go out.
 */
#include "context/assets.h"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

#include "core/identity.h"

namespace vt {
namespace {

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";
constexpr std::string_view kIndexPage = "index.html";
constexpr std::string_view kFallbackKey = "/index.html";
constexpr std::string_view kNotFoundPrefix = "asset not found: ";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" with two hex digits becomes the byte; anything else stays as written.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two hex digits after '%', so a trailing "%4" stays literal; "a%20b" gives "a b".
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Only keys ending ".html" get text/html; every other asset is sent as application/octet-stream.
std::string content_type_for_key(std::string_view key) {
  return ends_with(key, ".html") ? "text/html" : "application/octet-stream";
}

AssetResponse make_response(int status, std::string content_type, std::string body) {
  AssetResponse r{status, std::move(content_type), {}, std::move(body)};
  // Content-Length counts the body as returned, after decompression and any UTF-8 repair.
  r.headers = {{"Content-Type", r.content_type},
               {"Access-Control-Allow-Origin", std::string(kAssetOrigin)},
               {"Content-Length", std::to_string(r.body.size())}};
  return r;
}

// Every invalid UTF-8 sequence becomes U+FFFD, one per maximal invalid subpart.
std::string replace_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  auto at = [&](size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  while (i < n) {
    const std::uint8_t b = at(i);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte.
    size_t len = 0;
    // Narrower second-byte ranges keep to the UTF-8 limits: E0 needs A0–BF and F0 needs 90–BF to
    // exclude overlong forms, ED needs 80–9F to exclude surrogates, and F4 needs 80–8F to stay at
    // or below U+10FFFF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    }
    // Bytes 80–C1 and F5–FF cannot start a sequence, so each gives one U+FFFD.
    if (len == 0) {
      out += kReplacementChar;
      ++i;
      continue;
    }
    size_t k = 1;
    // Stops at the end of input or at the first byte out of range; k then counts the lead byte
    // plus the valid continuations.
    for (; k < len; ++k) {
      if (i + k >= n) break;
      const std::uint8_t c = at(i + k);
      const std::uint8_t min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
      if (c < min || c > max) break;
    }
    if (k == len) {
      out.append(bytes.substr(i, len));
    } else {
      out += kReplacementChar;  // one for the whole maximal invalid prefix
    }
    // Skips only the bytes read as valid, so the byte that broke the sequence is read again as a
    // new start. E2 82 41 gives one U+FFFD and then "A".
    i += k;
  }
  return out;
}

}  // namespace

bool brotli_decompress(std::string_view compressed, std::string& out) {
  // The unique_ptr frees the decoder on every return path.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return false;
  out.clear();
  size_t avail_in = compressed.size();
  auto next_in = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::uint8_t buf[16384];
  for (;;) {
    size_t avail_out = sizeof buf;
    std::uint8_t* next_out = buf;
    BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                          &avail_out, &next_out, nullptr);
    // Output is appended on each pass, even when the pass ends in an error.
    out.append(reinterpret_cast<const char*>(buf), sizeof buf - avail_out);
    // Input left over after the stream ends counts as failure.
    if (r == BROTLI_DECODER_RESULT_SUCCESS) return avail_in == 0;
    // The whole input is given at once, so asking for more input, or any error, ends in false.
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return false;  // an error, or input ended before the stream did
  }
}

std::string asset_path_for_url(std::string_view url) {
  // 1. Cut at the first "?" or "#".
  url = url.substr(0, url.find_first_of("?#"));
  // 2. The path follows the origin; anything else has none.
  std::string_view path;
  // The URL must be longer than the origin. A bare origin or another origin gives an empty path,
  // which becomes the start page.
  if (url.size() > kAssetOrigin.size() && url.substr(0, kAssetOrigin.size()) == kAssetOrigin)
    path = url.substr(kAssetOrigin.size());
  // 3. One trailing "/".
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // 4. Percent-decode, then read as UTF-8.
  std::string decoded = replace_invalid_utf8(percent_decode(path));
  // 5. The empty path is the start page; else one leading "/" goes.
  if (decoded.empty()) return std::string(kIndexPage);
  // Only one leading slash is removed, so "//a" gives "/a".
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

AssetResponse resolve_asset_request(const AssetTable& table, std::string_view url) {
  const std::string path = asset_path_for_url(url);
  // Keys are tried in order: "about" tries "/about", "/about.html", "/about/index.html", then
  // "/index.html". A path with no asset of its own therefore gets the start page.
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html",
                                    std::string(kFallbackKey)};
  for (const auto& key : candidates) {
    auto it = table.find(key);
    if (it == table.end()) continue;
    std::string body;
    // A failed decompression gives the 500 answer at once; the remaining keys are not tried.
    if (!brotli_decompress(it->second, body)) break;
    // Goes by the key that matched, so the "/index.html" fallback is repaired too.
    if (ends_with(key, ".html")) body = replace_invalid_utf8(body);
    return make_response(200, content_type_for_key(key), std::move(body));
  }
  // The message carries the decoded path, not the URL.
  return make_response(500, "text/plain", std::string(kNotFoundPrefix) + path);
}

std::string embedded_page_url(std::string_view asset_path) {
  // The start page maps to the bare origin, the reverse of step 5.
  if (asset_path == kIndexPage) return std::string(kAssetOrigin);
  return std::string(kAssetOrigin) + "/" + std::string(asset_path);
}

}  // namespace vt
