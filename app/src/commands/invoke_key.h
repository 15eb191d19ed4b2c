#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"

namespace vt {

/// The random key the shell's page script carries; made once per run.
class InvokeKey {
 public:
  /// 32 bytes from the system's random source as 64 lower-case hex digits.
  static Expected<InvokeKey> generate();
  /// A key with the given text; for tests and for handing on.
  explicit InvokeKey(std::string text) : text_(std::move(text)) {}

  /// True when `given` equals the key; the time taken does not depend on where they differ.
  bool matches(std::string_view given) const;
  /// The key's text, for the page script only; never write it to a log.
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vt
