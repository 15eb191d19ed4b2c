/*
 * Classifies a calling page's URL as local or remote. Only the embedded-asset scheme with the
 * embedded host is local, and both are compared case-insensitively. Every other URL stays remote,
 * and the full URL is kept for grant matching.
 */
#include "commands/page_origin.h"

#include <algorithm>
#include <cctype>

#include "core/identity.h"

namespace vt {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Host of the embedded origin: what follows "<scheme>://".
constexpr std::string_view kEmbeddedHost =
    kAssetOrigin.substr(kAssetScheme.size() + std::string_view("://").size());

// The host of "<scheme>://[user@]host[:port][/?#...]"; empty without an authority.
std::string_view authority_host(std::string_view rest) {
  if (rest.substr(0, 2) != "//") return {};
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // A bracketed IPv6 host keeps its brackets and is cut after "]", so its colons are not taken for
  // a port.
  if (!authority.empty() && authority.front() == '[')
    return authority.substr(0, authority.find(']') + 1);
  return authority.substr(0, authority.find(':'));
}

}  // namespace

PageOrigin page_origin_of(std::string_view url) {
  PageOrigin origin{.kind = PageOrigin::Kind::Remote, .url = std::string(url)};
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return origin;
  if (lower(url.substr(0, colon)) != kAssetScheme) return origin;
  if (lower(authority_host(url.substr(colon + 1))) == kEmbeddedHost)
    origin.kind = PageOrigin::Kind::Local;
  return origin;
}

}  // namespace vt
