#pragma once

#include <string>

#include "unit/update/test_support.h"

namespace vt::test {

/// Key pairs and signatures made by the real minisign command in a temp folder.
class Minisign {
 public:
  Minisign();
  /// Makes key pair `name` (no password); returns base64 of the public-key file.
  std::string make_key(const std::string& name);
  /// Signs `bytes` with key `name` and `trusted_comment` (prehashed, or legacy
  /// with `legacy`); returns base64 of the signature file.
  std::string sign(const std::string& name, const std::string& bytes,
                   const std::string& trusted_comment, bool legacy = false);

 private:
  TempDir dir_;
  int serial_ = 0;
};

/// The base64 signature file with its trusted comment line replaced.
std::string with_trusted_comment(const std::string& signature_b64, const std::string& comment);

}  // namespace vt::test
