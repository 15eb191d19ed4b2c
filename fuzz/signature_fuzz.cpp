// Signature checks against one real key pair made with minisign: whatever the
// input changes (the signature file, the signed bytes, the public key), a check
// that passes has the bytes that were signed.

#include <string>

#include "fuzz_check.h"
#include "update/signature.h"

namespace {

// minisign 0.11: `minisign -G -W`, then `minisign -S -t version:0.2.1` over kSigned.
constexpr std::string_view kSigned = "vantorel fuzz archive\n";
constexpr std::string_view kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjI4REYwMDdEQjZFNUQ0NApSV1JFWFc3YkIvQ05z"
    "aXh6ajRGQU4yMktoMHlZcm85WkNNcnV1STBOamt3MDA4ZlVuK2RmNVZMUAo=";
constexpr std::string_view kSignature =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHNpZ25hdHVyZSBmcm9tIG1pbmlzaWduIHNlY3JldCBrZXkKUlVSRVhXN2JCL0NOc2lU"
    "YWhvVGNGNk1aSU94ZTNoZnN5eUQ3ZWVlQ3BTZFBXR2R3bExKL0licmVlVFZ3Z3k1bGQ5RFhMUy9pajYxdEZpRUdoS3Zi"
    "MVpnUFp1NUNNY211VVFRPQp0cnVzdGVkIGNvbW1lbnQ6IHZlcnNpb246MC4yLjEKU0dqb0ZoZHgxRXJXUXIwc0FUZDZ2"
    "SGVCMFQzakIxN2ZTd1lzRmRJcEhnNndlR216OEhldFlRcTBiTHQ2VFVKSWhIbXYvZ1Izem5hUnVOL2dnYVlBREE9PQo=";
constexpr std::string_view kVersion = "0.2.1";
/// The key line of the public-key file: algorithm, key id and key.
constexpr std::string_view kKeyLine = "RWREXW7bB/CNsixzj4FAN22Kh0yYro9ZCMruuI0Njkw008fUn+df5VLP";

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += kAlphabet[(v >> s) & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  static const bool good = vt::verify_signature(kSigned, kSignature, kVersion, kPublicKey).ok();
  VT_FUZZ_CHECK(good);
  if (size == 0) return 0;
  const std::string_view rest = vt::fuzz::as_text(data + 1, size - 1);
  std::string signed_bytes(kSigned), signature(kSignature), key(kPublicKey);
  switch (data[0] % 5) {
    case 0:
      signature = std::string(rest);
      break;  // base64 text as sent
    case 1:
      signature = base64(rest);
      break;  // the signature file itself
    case 2:
      signed_bytes = std::string(rest);
      break;  // other archive bytes
    case 3:
      key = base64(rest);
      break;  // another key file
    case 4:
      key = std::string(rest);
      break;  // key base64 as configured
  }
  const auto r = vt::verify_signature(signed_bytes, signature, kVersion, key);
  if (r) {
    VT_FUZZ_CHECK(signed_bytes == kSigned);
    // Only the real key checks the real signature.
    if (data[0] % 5 == 3) VT_FUZZ_CHECK(rest.find(kKeyLine) != std::string_view::npos);
  } else {
    VT_FUZZ_CHECK(!r.error().empty());
  }
  return 0;
}
