#pragma once

#include <string>
#include <vector>

namespace vt {

enum class DialogLevel { kInfo, kWarning };

/// A standalone message dialog (no parent window).
struct DialogRequest {
  std::string title;
  std::string text;
  DialogLevel level = DialogLevel::kInfo;
  /// Empty: one default "OK" button. Two labels: custom buttons, the first the default.
  std::vector<std::string> buttons;
};

}  // namespace vt
