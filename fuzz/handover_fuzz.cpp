// The hand-over message a second launch sends: decoding accepts exactly valid
// UTF-8, splitting and encoding give back the text, and anything encoded decodes.

#include <string>
#include <vector>

#include "core/utf8.h"
#include "fuzz_check.h"
#include "single_instance/handover_message.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view bytes = vt::fuzz::as_text(data, size);
  const auto h = vt::decode_handover(bytes);
  VT_FUZZ_CHECK(h.has_value() == vt::is_valid_utf8(bytes));
  if (h) {
    VT_FUZZ_CHECK(!h->args.empty());
    if (bytes.find(std::string_view("\0\0", 2)) != std::string_view::npos) {
      VT_FUZZ_CHECK(vt::encode_handover(h->cwd, h->args) == bytes);
      VT_FUZZ_CHECK(h->cwd.find(std::string_view("\0\0", 2)) == std::string::npos);
    } else {
      VT_FUZZ_CHECK(h->cwd.empty());
      VT_FUZZ_CHECK(h->args == std::vector<std::string>{""});
    }
  }
  // The input as a sender's parts: cwd up to the first line end, then one
  // argument per line. Whatever they hold, the message is valid text.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto nl = bytes.find('\n', start);
    parts.emplace_back(bytes.substr(start, nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  const std::string cwd = parts.front();
  parts.erase(parts.begin());
  const std::string message = vt::encode_handover(cwd, parts);
  const auto back = vt::decode_handover(message);
  VT_FUZZ_CHECK(back.has_value());
  if (vt::is_valid_utf8(bytes) && cwd.find('\0') == std::string::npos) {
    VT_FUZZ_CHECK(back->cwd == cwd);
    bool args_without_nul = true;
    for (const auto& a : parts)
      args_without_nul = args_without_nul && a.find('\0') == std::string::npos;
    if (args_without_nul && !parts.empty()) VT_FUZZ_CHECK(back->args == parts);
  }
  return 0;
}
