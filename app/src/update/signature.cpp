/*
 * Verifies minisign signatures of update archives with libsodium. The public key and signature
 * arrive as base64 of whole minisign files. parse_both decodes both, checks their layout and
 * confirms that their key ids match. finish then checks three things in turn: the Ed25519
 * signature over the archive, or over its BLAKE2b-512 hash in the prehashed form; the global
 * signature over the trusted comment; and that any version named in that comment is the release's.
 * verify_signature works on bytes in memory, while verify_signature_file streams a file for the
 * prehashed form and maps it whole for the legacy form.
 */
#include "update/signature.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/io_error.h"
#include "core/unique_fd.h"
#include "core/utf8.h"
#include "update/version.h"

namespace vt {
namespace {

constexpr size_t kAlgLen = 2;
constexpr size_t kKeyIdLen = 8;
constexpr size_t kPublicKeyLen = crypto_sign_PUBLICKEYBYTES;  // 32
constexpr size_t kSigLen = crypto_sign_BYTES;                 // 64
constexpr size_t kPrehashLen = crypto_generichash_BYTES_MAX;  // 64, BLAKE2b-512
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kVersionField = "version:";
/// The archive file is hashed in pieces of this size.
constexpr size_t kReadBufferBytes = 65536;

/// Strict standard base64 (with padding) of at most `max_len` bytes.
Expected<std::vector<unsigned char>> decode_base64(std::string_view text, size_t max_len,
                                                   std::string_view what) {
  // sodium_base642bin fails when the decoded bytes would not fit in max_len. With no ignore set it
  // stops at the first character outside the alphabet, so requiring end to reach the end of text
  // rejects any trailing characters.
  std::vector<unsigned char> out(max_len);
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return Unexpected(std::string(what) + " is not valid base64 of the expected size");
  // out shrinks to the decoded length; callers that need an exact size check it themselves.
  out.resize(len);
  return out;
}

/// The lines of a file, each without "\n" and a trailing "\r".
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final newline yields no empty last line, so "a\r\nb\n" gives "a" and "b". An empty line in
  // the middle is kept.
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

/// Decodes the base64 envelope and checks the text is UTF-8 with at least `min_lines` lines.
Expected<std::string> decode_file(std::string_view b64, std::string_view what) {
  // Both files are a few hundred bytes; a trusted comment may be longer, so
  // allow generously but never unbounded.
  constexpr size_t kMaxFile = 64 * 1024;
  // A cheap length test before decoding. 65536 bytes encode to 87384 base64 characters, and the
  // bound is 65536 * 4 / 3 + 4 = 87385.
  if (b64.size() > kMaxFile * 4 / 3 + 4) return Unexpected(std::string(what) + " is too long");
  auto bytes = decode_base64(b64, kMaxFile, what);
  if (!bytes) return Unexpected(bytes.error());
  std::string text(bytes->begin(), bytes->end());
  if (!is_valid_utf8(text)) return Unexpected(std::string(what) + " is not UTF-8 text");
  return text;
}

struct PublicKey {
  std::array<unsigned char, kKeyIdLen> key_id;
  std::array<unsigned char, kPublicKeyLen> key;
};

Expected<PublicKey> parse_public_key(std::string_view pubkey_b64) {
  auto text = decode_file(pubkey_b64, "public key");
  if (!text) return Unexpected(text.error());
  auto lines = split_lines(*text);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix))
    return Unexpected("public key: not a minisign public-key file");
  auto raw = decode_base64(lines[1], kAlgLen + kKeyIdLen + kPublicKeyLen, "public key line");
  if (!raw) return Unexpected(raw.error());
  if (raw->size() != kAlgLen + kKeyIdLen + kPublicKeyLen)
    return Unexpected("public key line has the wrong length");
  // Only "Ed" is accepted for a key.
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd')
    return Unexpected("public key: unsupported signature algorithm");
  PublicKey pk;
  std::memcpy(pk.key_id.data(), raw->data() + kAlgLen, kKeyIdLen);
  std::memcpy(pk.key.data(), raw->data() + kAlgLen + kKeyIdLen, kPublicKeyLen);
  return pk;
}

struct SignatureFile {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdLen> key_id;
  std::array<unsigned char, kSigLen> sig;
  std::string trusted_comment;
  std::array<unsigned char, kSigLen> global_sig;
};

Expected<SignatureFile> parse_signature(std::string_view signature_b64) {
  auto text = decode_file(signature_b64, "signature");
  if (!text) return Unexpected(text.error());
  auto lines = split_lines(*text);
  // A signature file needs four lines: the untrusted comment, the signature, the trusted comment
  // and the global signature.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix))
    return Unexpected("signature: not a minisign signature file");
  SignatureFile s;
  auto raw = decode_base64(lines[1], kAlgLen + kKeyIdLen + kSigLen, "signature line");
  if (!raw) return Unexpected(raw.error());
  if (raw->size() != kAlgLen + kKeyIdLen + kSigLen)
    return Unexpected("signature line has the wrong length");
  // "ED" marks a signature over the BLAKE2b-512 hash of the file, and "Ed" one over the file bytes
  // themselves. Anything else is refused.
  if ((*raw)[0] == 'E' && (*raw)[1] == 'D')
    s.prehashed = true;
  else if (!((*raw)[0] == 'E' && (*raw)[1] == 'd'))
    return Unexpected("signature: unsupported signature algorithm");
  std::memcpy(s.key_id.data(), raw->data() + kAlgLen, kKeyIdLen);
  std::memcpy(s.sig.data(), raw->data() + kAlgLen + kKeyIdLen, kSigLen);
  // The trusted comment is kept exactly as written after the prefix, because the global signature
  // covers these bytes.
  s.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = decode_base64(lines[3], kSigLen, "global signature line");
  if (!global) return Unexpected(global.error());
  if (global->size() != kSigLen) return Unexpected("global signature line has the wrong length");
  std::memcpy(s.global_sig.data(), global->data(), kSigLen);
  return s;
}

/// The trusted comment's "version:" field, if any, must name the release.
Expected<Verified> check_version_binding(std::string_view comment, std::string_view release) {
  // Fields are split at tabs, and the first one beginning "version:" decides. A comment with no
  // such field binds no version and is accepted.
  while (true) {
    auto tab = comment.find('\t');
    std::string_view field = comment.substr(0, tab);
    if (field.starts_with(kVersionField)) {
      std::string_view named = field.substr(kVersionField.size());
      auto a = parse_semver(strip_leading_v(named));
      auto b = parse_semver(strip_leading_v(release));
      // When both sides parse as semver they are compared as versions, so "v1.4.0" matches
      // "1.4.0". Otherwise the two texts must be identical.
      bool same = a && b ? *a == *b : named == release;
      if (!same)
        return Unexpected("signature: trusted comment names version " + std::string(named) +
                          ", not " + std::string(release));
      return Verified{};
    }
    if (tab == std::string_view::npos) return Verified{};
    comment.remove_prefix(tab + 1);
  }
}

/// Key and signature files parsed and matched to each other.
struct Checked {
  PublicKey key;
  SignatureFile sig;
};

Expected<Checked> parse_both(std::string_view signature_b64, std::string_view pubkey_b64) {
  // sodium_init must succeed before any other libsodium call, and calling it again is harmless.
  if (sodium_init() < 0) return Unexpected("signature: libsodium could not be initialised");
  auto pk = parse_public_key(pubkey_b64);
  if (!pk) return Unexpected(pk.error());
  auto sig = parse_signature(signature_b64);
  if (!sig) return Unexpected(sig.error());
  // Different key ids give a clear error before any cryptographic check is made.
  if (pk->key_id != sig->key_id)
    return Unexpected("signature: made with another key (key ids differ)");
  return Checked{*pk, std::move(*sig)};
}

/// The signature over `msg` (the archive, or its prehash), the global signature
/// and the version binding.
Expected<Verified> finish(const Checked& c, const unsigned char* msg, size_t msg_len,
                          std::string_view release_version) {
  // msg is the archive bytes in the legacy form and the 64-byte hash in the prehashed form.
  if (crypto_sign_verify_detached(c.sig.sig.data(), msg, msg_len, c.key.key.data()) != 0)
    return Unexpected("signature: does not match the archive");

  // The global signature covers the 64 signature bytes followed by the trusted comment text, which
  // ties the comment to this particular signature.
  std::vector<unsigned char> global_msg(c.sig.sig.begin(), c.sig.sig.end());
  global_msg.insert(global_msg.end(), c.sig.trusted_comment.begin(), c.sig.trusted_comment.end());
  if (crypto_sign_verify_detached(c.sig.global_sig.data(), global_msg.data(), global_msg.size(),
                                  c.key.key.data()) != 0)
    return Unexpected("signature: the trusted comment's signature does not hold");

  // The version binding is read only after both signatures hold, so the comment it examines has
  // been verified.
  return check_version_binding(c.sig.trusted_comment, release_version);
}

/// A whole file mapped read-only, for the legacy form that signs the bytes themselves.
class MappedFile {
 public:
  MappedFile(void* data, size_t size) : data_(data), size_(size) {}
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  // Copying is deleted, so exactly one object unmaps each region.
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(data_, size_);
  }
  const unsigned char* data() const { return static_cast<const unsigned char*>(data_); }

 private:
  void* data_;
  size_t size_;
};

}  // namespace

Expected<Verified> verify_signature(std::string_view data, std::string_view signature_b64,
                                    std::string_view release_version, std::string_view pubkey_b64) {
  auto c = parse_both(signature_b64, pubkey_b64);
  if (!c) return Unexpected(c.error());
  const auto* msg = reinterpret_cast<const unsigned char*>(data.data());
  if (!c->sig.prehashed) return finish(*c, msg, data.size(), release_version);
  std::array<unsigned char, kPrehashLen> hash;
  // The hash is unkeyed BLAKE2b with a 64-byte output, as the prehashed form requires.
  crypto_generichash(hash.data(), hash.size(), msg, data.size(), nullptr, 0);
  return finish(*c, hash.data(), hash.size(), release_version);
}

Expected<Verified> verify_signature_file(const std::string& path, std::string_view signature_b64,
                                         std::string_view release_version,
                                         std::string_view pubkey_b64) {
  auto c = parse_both(signature_b64, pubkey_b64);
  if (!c) return Unexpected(c.error());
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid())
    return Unexpected("signature: cannot open " + path + ": " + last_io_error_text());

  if (c->sig.prehashed) {
    crypto_generichash_state state;
    // The hash is computed in 64 KiB pieces, so memory stays small whatever the archive size.
    // Reads interrupted by a signal are retried.
    crypto_generichash_init(&state, nullptr, 0, kPrehashLen);
    std::vector<unsigned char> buf(kReadBufferBytes);
    for (;;) {
      ssize_t n = ::read(fd.get(), buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Unexpected("signature: cannot read " + path + ": " + last_io_error_text());
      if (n == 0) break;
      crypto_generichash_update(&state, buf.data(), static_cast<size_t>(n));
    }
    std::array<unsigned char, kPrehashLen> hash;
    crypto_generichash_final(&state, hash.data(), hash.size());
    return finish(*c, hash.data(), hash.size(), release_version);
  }

  // The legacy form verifies the whole message in one call, so the file is mapped whole rather
  // than read in pieces.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0)
    return Unexpected("signature: cannot read " + path + ": " + last_io_error_text());
  const auto size = static_cast<size_t>(st.st_size);
  // mmap rejects a zero length, so an empty file is verified directly as an empty message.
  if (size == 0) return finish(*c, nullptr, 0, release_version);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (map == MAP_FAILED)
    return Unexpected("signature: cannot map " + path + ": " + last_io_error_text());
  // mapped unmaps the region on every return after this point, a failed verification included.
  MappedFile mapped(map, size);
  return finish(*c, mapped.data(), size, release_version);
}

}  // namespace vt
