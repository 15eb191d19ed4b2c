/*
 * Makes and checks the per-run invoke key: 32 bytes from getrandom, written out as 64 lower-case
 * hex digits.
 */
#include "commands/invoke_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "core/io_error.h"

namespace vt {

namespace {
constexpr std::size_t kKeyBytes = 32;
}

Expected<InvokeKey> InvokeKey::generate() {
  std::array<unsigned char, kKeyBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may fill fewer bytes than asked or be interrupted by a signal. The loop therefore
    // continues until every byte is filled and retries on EINTR.
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unexpected("cannot make the invoke key: getrandom: " + last_io_error_text());
    }
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0xf]);
  }
  return InvokeKey(std::move(text));
}

bool InvokeKey::matches(std::string_view given) const {
  // Differing lengths return at once; keys of equal length have every byte compared, with the
  // differences ORed together.
  if (given.size() != text_.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < text_.size(); ++i)
    diff |= static_cast<unsigned char>(text_[i] ^ given[i]);
  return diff == 0;
}

}  // namespace vt
