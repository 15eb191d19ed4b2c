#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

/// An absolute URL as the WHATWG URL Standard parses and serialises it.
/// Components are stored in their serialised, percent-encoded form.
class Url {
 public:
  /// Lower-case scheme without the ":" ("http", "about").
  std::string_view scheme() const { return scheme_; }
  std::string_view username() const { return username_; }
  std::string_view password() const { return password_; }
  /// Whether the URL has a host; "file:///x" has the empty host, "about:blank" none.
  bool has_host() const { return has_host_; }
  /// Serialised host: lower-case domain, dotted-decimal IPv4, bracketed IPv6,
  /// or an opaque host; empty when there is none.
  std::string_view host() const { return host_; }
  /// The port, only when written and not the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  /// Whether the path is opaque (a non-special scheme without "/" after ":").
  bool has_opaque_path() const { return opaque_path_; }
  /// Serialised path ("/a/b", or the opaque path text).
  std::string_view path() const { return path_; }
  /// Query without "?"; nullopt when the URL has none ("?" alone gives "").
  std::optional<std::string_view> query() const;
  /// Fragment without "#"; nullopt when the URL has none.
  std::optional<std::string_view> fragment() const;
  /// The whole serialised URL.
  std::string_view href() const { return href_; }

 private:
  friend class UrlParser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  bool has_host_ = false;
  std::string host_;
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  std::string href_;
};

/// Parses an absolute URL (no base URL); nullopt when the standard's parser
/// returns failure. Ill-formed UTF-8 reads as U+FFFD.
std::optional<Url> parse_url(std::string_view input);

}  // namespace vt
