// The update stamp: plain decimal digits read as their number, and what is
// read writes back as a text that reads the same.

#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "update/stamp.h"

namespace {

/// The number that a text of ASCII digits only names, when it fits 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text = vt::fuzz::as_text(data, size);
  const std::uint64_t value = vt::parse_stamp(text);
  if (const auto expected = digits_value(text)) VT_FUZZ_CHECK(value == *expected);
  VT_FUZZ_CHECK(vt::parse_stamp(std::to_string(value)) == value);
  // A text with a digit-free, sign-free letter in it is never a time.
  if (text.find_first_of("abcdefxyzXYZ-.") != std::string_view::npos) VT_FUZZ_CHECK(value == 0);
  return 0;
}
