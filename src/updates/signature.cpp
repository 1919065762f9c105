/*
 * Reads minisign public keys and signature files and checks a downloaded file against them with
 * libsodium. Both inputs pass through unwrap, which accepts the text plain or base64-encoded, and
 * through lines, which splits it. A key is a 42-byte record of algorithm tag, key id and Ed25519
 * key; a signature line is a 74-byte record of tag, key id and signature. verifySignature checks
 * the format, then the key id, then the file signature, then the global signature over the trusted
 * comment. For "ED" the file signature covers the BLAKE2b-512 hash of the file.
 */
#include "updates/signature.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "lib/utf8.h"

namespace qv::shell {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// A line without its line end; the rest is kept, since the trusted comment is
// signed exactly as written.
std::string_view trimLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}



// Splits on '\n' and drops one trailing '\r' per line. "a\n\nb\n" gives "a", "", "b", with no
// entry after the final line end, and empty text gives no lines.
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.emplace_back(trimLine(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// The minisign text: given as is, or base64 of it.
std::string unwrap(std::string_view text) {
  text = trimAsciiSpace(text);
  if (text.substr(0, kUntrusted.size()) == kUntrusted) return std::string(text);
  if (auto decoded = decodeBase64(text)) {
    if (std::string_view(*decoded).substr(0, kUntrusted.size()) == kUntrusted) return *decoded;
  }
  // Text in neither form is returned trimmed, so a bare base64 key line still reaches
  // parsePublicKey.
  return std::string(text);
}

// Writes the bytes from last to first as uppercase hex: bytes 01 02 give "0201".
std::string hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = size; i-- > 0;) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

bool ready() {
  // sodium_init runs once, on the first call, through the function-local static.
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
  if (!ready()) return std::nullopt;
  // Room for three bytes per full four-character group plus one partial group. The end check below
  // rejects any unparsed rest, including whitespace, since no characters are set to be ignored.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string encodeBase64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<PublicKey> parsePublicKey(std::string_view text) {
  const std::vector<std::string> keyLines = lines(unwrap(text));
  if (keyLines.empty()) return std::nullopt;
  // With an untrusted comment first, the key is on the second line; an empty string stands in when
  // there is none, which fails decoding. Otherwise the first line is the key.
  const std::string& line = keyLines.front().rfind(kUntrusted, 0) == 0 ? (keyLines.size() > 1 ? keyLines[1] : "")
                                                                        : keyLines.front();
  const std::optional<std::string> bytes = decodeBase64(line);
  // 2 tag bytes, 8 key-id bytes and 32 key bytes.
  if (!bytes || bytes->size() != 42 || bytes->substr(0, 2) != "Ed") return std::nullopt;
  PublicKey key;
  std::memcpy(key.keyId.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

std::optional<std::string> verifySignature(const PublicKey& key, std::string_view message, std::string_view signature) {
  if (!ready()) return "the signature library could not start";
  const std::vector<std::string> parts = lines(unwrap(signature));
  // The parts are the untrusted comment, the signature line, the trusted comment and the global
  // signature, in that order; any further lines are ignored.
  if (parts.size() < 4 || parts[0].rfind(kUntrusted, 0) != 0 || parts[2].rfind(kTrusted, 0) != 0) {
    return "the signature is not in the expected format";
  }
  const std::optional<std::string> line = decodeBase64(parts[1]);
  const std::optional<std::string> global = decodeBase64(parts[3]);
  // 74 bytes: 2 tag, 8 key id and 64 signature.
  if (!line || line->size() != 74 || !global || global->size() != crypto_sign_BYTES) {
    return "the signature is not in the expected format";
  }
  const std::string algorithm = line->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return "the signature uses an unknown algorithm";
  const auto* keyId = reinterpret_cast<const std::uint8_t*>(line->data() + 2);
  // Checking the id first gives a specific message for a file signed with another key. A matching
  // id alone proves nothing, since both signature checks still follow.
  if (std::memcmp(keyId, key.keyId.data(), 8) != 0) {
    return "the signature was made with key " + hex(keyId, 8) + ", not with the configured key " +
           hex(key.keyId.data(), 8);
  }
  const auto* sig = reinterpret_cast<const unsigned char*>(line->data() + 10);

  bool valid = false;
  if (algorithm == "ED") {
    // "ED" signatures sign the 64-byte BLAKE2b hash of the file rather than the file itself.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    valid = crypto_sign_verify_detached(sig, digest, sizeof digest, key.key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                        key.key.data()) == 0;
  }
  if (!valid) return "the signature does not match the downloaded file";

  // The trusted comment is signed together with the signature.
  std::string signedComment(line->data() + 10, crypto_sign_BYTES);
  // The signed text is the 64 signature bytes followed by the comment after "trusted comment: ",
  // exactly as written apart from the removed '\r'.
  signedComment += parts[2].substr(kTrusted.size());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signedComment.data()), signedComment.size(),
                                  key.key.data()) != 0) {
    return "the signature's trusted comment does not match its signature";
  }
  return std::nullopt;
}

}  // namespace qv::shell
