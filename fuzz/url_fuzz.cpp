// A parsed URL re-serialises to a text that parses to the same URL, and the
// serialisation is a fixed point.

#include "fuzz_check.h"
#include "navigation/url.h"

namespace {

bool same_url(const vt::Url& a, const vt::Url& b) {
  return a.scheme() == b.scheme() && a.username() == b.username() && a.password() == b.password() &&
         a.has_host() == b.has_host() && a.host() == b.host() && a.port() == b.port() &&
         a.has_opaque_path() == b.has_opaque_path() && a.path() == b.path() &&
         a.query() == b.query() && a.fragment() == b.fragment() && a.href() == b.href();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const auto first = vt::parse_url(vt::fuzz::as_text(data, size));
  if (!first) return 0;
  const std::string href(first->href());
  VT_FUZZ_CHECK(!first->scheme().empty());
  VT_FUZZ_CHECK(href.starts_with(std::string(first->scheme()) + ":"));
  // The serialisation holds no byte that the parser would strip or encode;
  // only an opaque path keeps its spaces.
  for (unsigned char c : href) VT_FUZZ_CHECK(c >= 0x20 && c < 0x7f);
  if (!first->has_opaque_path()) VT_FUZZ_CHECK(href.find(' ') == std::string::npos);
  const auto again = vt::parse_url(href);
  VT_FUZZ_CHECK(again.has_value());
  VT_FUZZ_CHECK(same_url(*first, *again));
  if (first->port())
    VT_FUZZ_CHECK(href.find(":" + std::to_string(*first->port())) != std::string::npos);
  return 0;
}
