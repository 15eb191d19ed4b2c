#include "navigation/url_idna.h"

#include <idn2.h>

#include <memory>
#include <vector>

#include "navigation/url_code_points.h"

namespace vt {

namespace {

// The full stops that UTS #46 maps to "." before it splits labels.
constexpr std::string_view kIdeographicFullStop = "\xE3\x80\x82";  // U+3002
constexpr std::string_view kFullwidthFullStop = "\xEF\xBC\x8E";    // U+FF0E
constexpr std::string_view kHalfwidthFullStop = "\xEF\xBD\xA1";    // U+FF61

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

std::string ascii_lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Labels split at "." and at the three other full stops.
std::vector<std::string_view> split_labels(std::string_view domain) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < domain.size()) {
    std::size_t stop_length = 0;
    const std::string_view rest = domain.substr(i);
    if (rest[0] == '.') {
      stop_length = 1;
    } else if (rest.starts_with(kIdeographicFullStop) || rest.starts_with(kFullwidthFullStop) ||
               rest.starts_with(kHalfwidthFullStop)) {
      stop_length = 3;
    }
    if (stop_length > 0) {
      labels.push_back(domain.substr(start, i - start));
      i += stop_length;
      start = i;
    } else {
      ++i;
    }
  }
  labels.push_back(domain.substr(start));
  return labels;
}

struct Idn2Free {
  void operator()(char* p) const { idn2_free(p); }
};

// The characters that UTS #46 maps differently in transitional processing.
constexpr std::string_view kDeviationCharacters[] = {
    "\xC3\x9F",      // U+00DF sharp s
    "\xCF\x82",      // U+03C2 final sigma
    "\xE2\x80\x8C",  // U+200C zero width non-joiner
    "\xE2\x80\x8D",  // U+200D zero width joiner
};

bool has_deviation_character(std::string_view label) {
  for (std::string_view d : kDeviationCharacters) {
    if (label.find(d) != std::string_view::npos) return true;
  }
  return false;
}

// libidn2's lookup of one label: its A-label in lower case, or its error code.
int idn2_lookup(const std::string& label, int flags, std::string* ascii) {
  char* raw = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()),
                                reinterpret_cast<uint8_t**>(&raw), flags);
  std::unique_ptr<char, Idn2Free> output(raw);
  if (rc != IDN2_OK) return rc;
  if (!output) return IDN2_MALLOC;
  *ascii = ascii_lowercase(output.get());
  return IDN2_OK;
}

// One label through libidn2; nullopt when it is refused.
std::optional<std::string> label_to_ascii(std::string_view label) {
  if (label.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(label);
  std::string ascii;
  const int rc = idn2_lookup(text, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT, &ascii);
  if (rc == IDN2_OK) return ascii;
  // libidn2's non-transitional mode also applies IDNA2008's code point
  // table, which refuses symbols that UTS #46 keeps valid (U+2603 snowman).
  // Without deviation characters both modes map alike, and the transitional
  // mode checks code points by UTS #46 alone; only that refusal is retried,
  // since the transitional mode skips the Bidi and joiner checks.
  if (rc != IDN2_DISALLOWED || has_deviation_character(text)) return std::nullopt;
  if (idn2_lookup(text, IDN2_TRANSITIONAL | IDN2_NFC_INPUT, &ascii) != IDN2_OK) {
    return std::nullopt;
  }
  return ascii;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  const std::vector<std::string_view> labels = split_labels(domain);
  std::string result;
  // Plain ASCII labels need only lower-casing; the rest (non-ASCII, or an
  // "xn--" label whose Punycode must be checked) go through libidn2.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) result += '.';
    const std::string_view label = labels[i];
    if (is_ascii(label) && !starts_with_ace_prefix(label)) {
      result += ascii_lowercase(label);
    } else {
      const auto ascii = label_to_ascii(label);
      if (!ascii) return std::nullopt;
      result += *ascii;
    }
  }
  if (result.empty()) return std::nullopt;
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

}  // namespace vt
