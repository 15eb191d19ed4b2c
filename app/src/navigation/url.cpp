/*
 * Parses an absolute URL by running a state machine over its text one byte at a time. The
 * UrlParser constructor replaces ill-formed UTF-8 and strips ignorable bytes; run() then feeds
 * each byte, and a final end-of-input marker, to the handler for state_. Handlers gather a
 * component's text in buffer_, move to the next state, and may step p_ back so the same byte is
 * read again in the new state. Host text is handed to parse_host, and bytes are percent-encoded as
 * they are stored. finish() copies the parsed parts into a Url and builds its href.
 */
#include "navigation/url.h"

#include <vector>

#include "navigation/percent_encode.h"
#include "navigation/url_host.h"

namespace vt {

namespace {

// No byte can equal this marker, since bytes are read as unsigned char (0 to 255).
constexpr int kEof = -1;
constexpr std::uint32_t kMaxPort = 65535;

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

// special_ points into this table. Its default_port decides when a written port is dropped, and
// the file entry's nullopt never equals a parsed number.
constexpr SpecialScheme kSpecialSchemes[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

// Exact match only; callers pass the scheme after it has been lower-cased.
const SpecialScheme* find_special_scheme(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The path buffer holds percent-encoded text, so "%2e" and "%2E" count as dots as well.
bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

// Both "C:" and "C|" match; only the ':' form is the normalized one.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// Leading and trailing C0 controls and spaces dropped, tabs and newlines removed.
std::string preprocess(std::string_view input) {
  // Runs after UTF-8 replacement, so only ASCII controls and space are stripped; bytes 0x80 and
  // above are kept.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

// The view points into this Url's own string and stays valid only while the Url lives.
std::optional<std::string_view> Url::query() const {
  if (!query_) return std::nullopt;
  return std::string_view(*query_);
}

std::optional<std::string_view> Url::fragment() const {
  if (!fragment_) return std::nullopt;
  return std::string_view(*fragment_);
}

// The basic URL parser without base URL, URL object or state override.
class UrlParser {
 public:
  // Replacement comes first, so preprocessing and every state see well-formed UTF-8. input_ is
  // const, so views into it stay valid.
  explicit UrlParser(std::string_view input) : input_(preprocess(utf8_with_replacement(input))) {}

  std::optional<Url> run();

 private:
  enum class State {
    kSchemeStart,
    kScheme,
    kSpecialAuthoritySlashes,
    kSpecialAuthorityIgnoreSlashes,
    kPathOrAuthority,
    kAuthority,
    kHost,
    kPort,
    kFile,
    kFileSlash,
    kFileHost,
    kPathStart,
    kPath,
    kOpaquePath,
    kQuery,
    kFragment,
  };

  // Each returns false when the input is no valid URL.
  bool scheme_start(int c);
  bool scheme(int c);
  bool authority(int c);
  bool host(int c);
  bool port(int c);
  bool file_host(int c);
  void path(int c);
  void query(int c);

  // The text after the current byte; empty at or past the end, where p_ + 1 exceeds the size.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(p_ + 1);
    return next <= input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  bool special() const { return special_ != nullptr; }
  void shorten_path();
  Url finish();

  const std::string input_;
  // Signed, so authority() can rewind by a buffer length plus one without wrapping.
  long p_ = 0;
  State state_ = State::kSchemeStart;
  // Text of the component being read; each transition clears it, or hands it on as the file
  // drive-letter case does.
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  // Set by the first ':' in the credentials and kept across later '@'s, so only that colon splits
  // username from password.
  bool password_token_seen_ = false;

  std::string scheme_;
  const SpecialScheme* special_ = nullptr;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  // Path segments without their slashes; finish() joins them with a leading "/" each.
  std::vector<std::string> path_;
  bool opaque_ = false;
  std::string opaque_path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// A handler that does --p_ makes the ++p_ at the loop's end land on the same byte again. The loop
// ends only when a step at end of input leaves p_ at or past the end.
std::optional<Url> UrlParser::run() {
  const long n = static_cast<long>(input_.size());
  for (;;) {
    const int c = p_ < n ? static_cast<unsigned char>(input_[p_]) : kEof;
    bool ok = true;
    switch (state_) {
      case State::kSchemeStart:
        ok = scheme_start(c);
        break;
      case State::kScheme:
        ok = scheme(c);
        break;
      case State::kSpecialAuthoritySlashes:
        // Both slashes of "//" are consumed: one by this ++p_, one by the loop's.
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          // Step back so the next state reads this byte again, as in "http:example.com", which
          // reaches the authority without slashes.
          --p_;
        }
        break;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::kAuthority;
          --p_;
        }
        break;
      case State::kPathOrAuthority:
        if (c == '/') {
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          --p_;
        }
        break;
      case State::kAuthority:
        ok = authority(c);
        break;
      case State::kHost:
        ok = host(c);
        break;
      case State::kPort:
        ok = port(c);
        break;
      case State::kFile:
        // Each file URL gets at least the empty host, even "file:x" without "//".
        host_ = std::string();
        if (c == '/' || c == '\\') {
          state_ = State::kFileSlash;
        } else {
          state_ = State::kPath;
          --p_;
        }
        break;
      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state_ = State::kFileHost;
        } else {
          state_ = State::kPath;
          --p_;
        }
        break;
      case State::kFileHost:
        ok = file_host(c);
        break;
      case State::kPathStart:
        // A special path start takes in one leading slash or backslash, because each segment
        // begins after its slash.
        if (special()) {
          state_ = State::kPath;
          if (c != '/' && c != '\\') --p_;
        } else if (c == '?') {
          query_ = std::string();
          state_ = State::kQuery;
        } else if (c == '#') {
          fragment_ = std::string();
          state_ = State::kFragment;
        } else if (c != kEof) {
          state_ = State::kPath;
          if (c != '/') --p_;
        }
        break;
      case State::kPath:
        path(c);
        break;
      case State::kOpaquePath:
        if (c == '?') {
          query_ = std::string();
          state_ = State::kQuery;
        } else if (c == '#') {
          fragment_ = std::string();
          state_ = State::kFragment;
        } else if (c != kEof) {
          // The text is encoded one byte at a time, so each byte of a multi-byte code point is
          // encoded alone.
          append_percent_encoded(opaque_path_, std::string_view(&input_[p_], 1),
                                 EncodeSet::kC0Control);
        }
        break;
      case State::kQuery:
        query(c);
        break;
      case State::kFragment:
        if (c != kEof) {
          append_percent_encoded(*fragment_, std::string_view(&input_[p_], 1),
                                 EncodeSet::kFragment);
        }
        break;
    }
    if (!ok) return std::nullopt;
    if (p_ >= n) break;
    ++p_;
  }
  return finish();
}

bool UrlParser::scheme_start(int c) {
  if (is_ascii_alpha(c)) {
    buffer_ += ascii_lower(static_cast<char>(c));
    state_ = State::kScheme;
    return true;
  }
  // Reached also for an empty input, whose first read is end of input.
  return false;  // no scheme, and there is no base URL to resolve against
}

bool UrlParser::scheme(int c) {
  if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += ascii_lower(static_cast<char>(c));
    return true;
  }
  // End of input before ':' also fails here, as in "abc".
  if (c != ':') return false;  // no scheme
  scheme_ = std::move(buffer_);
  // Clearing after the move makes sure the buffer is empty, since a moved-from string's contents
  // are unspecified.
  buffer_.clear();
  special_ = find_special_scheme(scheme_);
  if (scheme_ == "file") {
    state_ = State::kFile;
  } else if (special()) {
    state_ = State::kSpecialAuthoritySlashes;
  } else if (remaining().starts_with('/')) {
    state_ = State::kPathOrAuthority;
    ++p_;
  } else {
    // With no slash after ':' the rest is opaque, as in "about:blank" whose path is "blank".
    opaque_ = true;
    state_ = State::kOpaquePath;
  }
  return true;
}

bool UrlParser::authority(int c) {
  if (c == '@') {
    // A later '@' means the earlier one was part of the credentials, so it is put back in encoded
    // form ahead of the new text.
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      if (buffer_[i] == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? password_ : username_,
                             std::string_view(&buffer_[i], 1), EncodeSet::kUserinfo);
    }
    buffer_.clear();
  } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
    if (at_sign_seen_ && buffer_.empty()) return false;  // credentials but no host
    p_ -= static_cast<long>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    buffer_ += static_cast<char>(c);
  }
  return true;
}

bool UrlParser::host(int c) {
  // A colon inside brackets belongs to an IPv6 address and does not start a port.
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return false;
    host_ = parse_host(buffer_, !special());
    if (!host_) return false;
    buffer_.clear();
    state_ = State::kPort;
  } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
    --p_;
    if (special() && buffer_.empty()) return false;
    host_ = parse_host(buffer_, !special());
    if (!host_) return false;
    buffer_.clear();
    state_ = State::kPathStart;
  } else {
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    buffer_ += static_cast<char>(c);
  }
  return true;
}

bool UrlParser::port(int c) {
  if (is_ascii_digit(c)) {
    buffer_ += static_cast<char>(c);
    return true;
  }
  if (c != kEof && c != '/' && c != '?' && c != '#' && !(special() && c == '\\')) return false;
  if (!buffer_.empty()) {
    std::uint32_t value = 0;
    for (char d : buffer_) {
      value = value * 10 + static_cast<std::uint32_t>(d - '0');
      // Checked after each digit, so value stays below 10 × 65535 + 10 and never overflows;
      // "65536" fails.
      if (value > kMaxPort) return false;
    }
    const auto number = static_cast<std::uint16_t>(value);
    if (special_ && special_->default_port == number) {
      port_.reset();
    } else {
      port_ = number;
    }
    buffer_.clear();
  }
  state_ = State::kPathStart;
  --p_;
  return true;
}

bool UrlParser::file_host(int c) {
  // Backslash ends a file host whatever special() says, since file is a special scheme.
  if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
    --p_;
    if (is_windows_drive_letter(buffer_)) {
      // "file://C:/x": the drive letter is the first path segment, not a host;
      // the buffer carries over into the path state.
      state_ = State::kPath;
    } else if (buffer_.empty()) {
      host_ = std::string();
      state_ = State::kPathStart;
    } else {
      host_ = parse_host(buffer_, false);
      if (!host_) return false;
      if (*host_ == "localhost") host_->clear();
      buffer_.clear();
      state_ = State::kPathStart;
    }
  } else {
    buffer_ += static_cast<char>(c);
  }
  return true;
}

void UrlParser::shorten_path() {
  // A file path never drops its drive letter: ".." after "/C:" keeps "C:".
  if (scheme_ == "file" && path_.size() == 1 && is_normalized_windows_drive_letter(path_[0])) {
    return;
  }
  if (!path_.empty()) path_.pop_back();
}

void UrlParser::path(int c) {
  const bool slash = c == '/' || (special() && c == '\\');
  if (c == kEof || slash || c == '?' || c == '#') {
    // ".." removes the last segment. If no slash follows, an empty segment is added, so "/a/b/.."
    // gives "/a/".
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      if (!slash) path_.emplace_back();
    } else if (is_single_dot_segment(buffer_) && !slash) {
      path_.emplace_back();
    } else if (!is_single_dot_segment(buffer_)) {
      // Only the first segment of a file path is a drive letter, and "C|" is stored as "C:".
      if (scheme_ == "file" && path_.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
      path_.push_back(buffer_);
    }
    buffer_.clear();
    if (c == '?') {
      query_ = std::string();
      state_ = State::kQuery;
    } else if (c == '#') {
      fragment_ = std::string();
      state_ = State::kFragment;
    }
  } else {
    append_percent_encoded(buffer_, std::string_view(&input_[p_], 1), EncodeSet::kPath);
  }
}

void UrlParser::query(int c) {
  // Query bytes are gathered raw and encoded in one call. Special schemes use the set that also
  // encodes the apostrophe.
  if (c == '#' || c == kEof) {
    append_percent_encoded(*query_, buffer_,
                           special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
    buffer_.clear();
    if (c == '#') {
      fragment_ = std::string();
      state_ = State::kFragment;
    }
  } else {
    buffer_ += static_cast<char>(c);
  }
}

Url UrlParser::finish() {
  Url url;
  url.scheme_ = scheme_;
  url.username_ = username_;
  url.password_ = password_;
  // has_host_ keeps an empty host apart from no host, because host_ becomes an empty string in
  // both cases.
  url.has_host_ = host_.has_value();
  url.host_ = host_.value_or(std::string());
  url.port_ = port_;
  url.opaque_path_ = opaque_;
  if (opaque_) {
    url.path_ = opaque_path_;
  } else {
    for (const auto& segment : path_) url.path_ += "/" + segment;
  }
  url.query_ = query_;
  url.fragment_ = fragment_;

  std::string& href = url.href_;
  href = scheme_ + ":";
  if (host_) {
    href += "//";
    // The "@" is written only when the username or the password is non-empty.
    if (!username_.empty() || !password_.empty()) {
      href += username_;
      if (!password_.empty()) href += ":" + password_;
      href += "@";
    }
    href += *host_;
    if (port_) href += ":" + std::to_string(*port_);
  } else if (!opaque_ && path_.size() > 1 && path_[0].empty()) {
    // Keeps "web+demo:/.//not-a-host/" from reading back with a host.
    href += "/.";
  }
  href += url.path_;
  if (query_) href += "?" + *query_;
  if (fragment_) href += "#" + *fragment_;
  return url;
}

// A new parser serves each call, because its state is consumed by one run.
std::optional<Url> parse_url(std::string_view input) { return UrlParser(input).run(); }

}  // namespace vt
