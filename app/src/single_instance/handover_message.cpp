/*
 * Builds and parses the hand-over message: the cwd, one NUL pair, then the arguments joined by
 * single NULs. For example, cwd "/h" with args {"a", ""} encodes as "/h\0\0a\0". Decoding rejects
 * bytes that are not valid UTF-8 before splitting.
 */
#include "single_instance/handover_message.h"

#include "core/utf8.h"

namespace vt {

std::string encode_handover(std::string_view cwd, const std::vector<std::string>& args) {
  std::string out = utf8_lossy(cwd);
  out.append(2, '\0');
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += '\0';
    out += utf8_lossy(args[i]);
  }
  return out;
}

std::optional<Handover> decode_handover(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return std::nullopt;
  return split_handover(bytes);
}

Handover split_handover(std::string_view text) {
  Handover h;
  std::string_view rest;
  // The first pair is taken as the separator, so a cwd can never contain "\0\0".
  const std::size_t pair = text.find(std::string_view("\0\0", 2));
  if (pair != std::string_view::npos) {
    h.cwd = std::string(text.substr(0, pair));
    rest = text.substr(pair + 2);
  }
  // At least one argument is always produced, so an empty rest yields a single empty argument.
  while (true) {
    const std::size_t nul = rest.find('\0');
    h.args.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  return h;
}

}  // namespace vt
