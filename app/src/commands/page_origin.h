#pragma once

#include <string>
#include <string_view>

namespace vt {

/// Where a calling page comes from: the embedded pages, or anywhere else by URL.
struct PageOrigin {
  enum class Kind { Local, Remote };
  Kind kind = Kind::Remote;
  /// The page's full URL (kept for both kinds).
  std::string url;
};

/// Local only for the embedded-asset scheme with the embedded origin's host
/// ("vantorel://localhost/..."); every other URL, "about:blank" and the local
/// server's pages included, is a remote origin identified by its URL.
PageOrigin page_origin_of(std::string_view url);

}  // namespace vt
