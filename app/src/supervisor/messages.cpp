/*
 * Substitutes values left to right. Once the values run out, any remaining "{}" stays literal, and
 * surplus values are dropped.
 */
#include "supervisor/messages.h"

namespace vt {

std::string fill_message(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 2) == "{}" && next != values.end()) {
      out.append(*next++);
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace vt
