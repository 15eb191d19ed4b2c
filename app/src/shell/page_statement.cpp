/*
 * Builds JavaScript statements for the start page. Every text is embedded through
 * json_string_literal, so quotes, backslashes and control characters cannot end the string early.
 * The result statement either navigates to the server's address or passes the message to
 * window.vtFail. The stopped statement writes fixed texts into the star, title, sub and err
 * elements.
 */
#include "shell/page_statement.h"

namespace vt {

std::string json_string_literal(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char ch : text) {
    // The cast keeps UTF-8 bytes from 0x80 up from comparing as negative chars below 0x20, so they
    // are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string launch_result_statement(const Expected<std::string>& result) {
  // location.replace swaps the page without adding a history entry for the start page.
  if (result.ok()) return "window.location.replace(" + json_string_literal(result.value()) + ");";
  return "window.vtFail(" + json_string_literal(result.error()) + ");";
}

std::string page_stopped_statement() {
  // If any of these ids is missing from the page, getElementById returns null and the function
  // throws.
  return "(function () {\n"
         "  var d = document;\n"
         "  d.getElementById(\"star\").style.animation = \"none\";\n"
         "  d.getElementById(\"title\").textContent = " +
         json_string_literal(kPageStoppedTitle) +
         ";\n"
         "  d.getElementById(\"sub\").textContent = " +
         json_string_literal(kPageStoppedSub) +
         ";\n"
         "  var err = d.getElementById(\"err\");\n"
         "  err.hidden = false;\n"
         "  err.textContent = " +
         json_string_literal(kPageStoppedMessage) +
         ";\n"
         "})();";
}

}  // namespace vt
