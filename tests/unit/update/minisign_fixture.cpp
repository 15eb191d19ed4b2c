/*
 * Drives the minisign command inside the fixture's temporary folder. make_key writes a
 * password-less key pair and returns the public-key file in base64. sign writes the given bytes to
 * a fresh numbered file and returns its signature file in base64, so a key must be made before
 * signing with its name. with_trusted_comment edits an existing signature's trusted comment
 * without re-signing.
 */
#include "unit/update/minisign_fixture.h"

#include <gtest/gtest.h>

namespace vt::test {

Minisign::Minisign() = default;

std::string Minisign::make_key(const std::string& name) {
  // -W makes the secret key password-less so no prompt blocks the test; -f lets an existing key of
  // the same name be overwritten.
  std::string pub = dir_ / (name + ".pub"), sec = dir_ / (name + ".key");
  EXPECT_EQ(run({"minisign", "-G", "-W", "-f", "-p", pub, "-s", sec}), 0) << "minisign -G";
  return base64(read_file(pub));
}

std::string Minisign::sign(const std::string& name, const std::string& bytes,
                           const std::string& trusted_comment, bool legacy) {
  // The pre-incremented serial gives every call its own data and signature file, so earlier
  // signatures are never overwritten.
  std::string file = dir_ / ("data" + std::to_string(++serial_));
  std::string sig = file + ".minisig";
  write_file(file, bytes);
  std::vector<std::string> argv = {"minisign", "-S", "-s", dir_ / (name + ".key"), "-m", file,
                                   "-x",       sig,  "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  EXPECT_EQ(run(argv), 0) << "minisign -S";
  return base64(read_file(sig));
}

// Replaces the text between "trusted comment: " and the end of that line. The global signature is
// left as it was, so verification of the trusted comment must then fail.
std::string with_trusted_comment(const std::string& signature_b64, const std::string& comment) {
  std::string text = unbase64(signature_b64);
  const std::string prefix = "trusted comment: ";
  auto start = text.find(prefix);
  auto end = text.find('\n', start);
  EXPECT_NE(start, std::string::npos);
  // The replaced length runs from just after the prefix up to, but not including, the newline.
  text.replace(start + prefix.size(), end - start - prefix.size(), comment);
  return base64(text);
}

}  // namespace vt::test
