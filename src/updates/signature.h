// Ed25519 signatures of downloaded releases, in the minisign format: a public
// key of an algorithm tag, an 8-byte key id and the 32-byte key; a signature
// file of an untrusted comment, the signature line (tag, key id, 64-byte
// signature of the file, or of its BLAKE2b-512 hash for the tag "ED"), a
// trusted comment and the global signature over the signature and that
// comment. Configured keys and feed signatures may be the text itself or its
// base64 form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv::shell {

struct PublicKey {
  std::array<std::uint8_t, 8> keyId{};
  std::array<std::uint8_t, 32> key{};
};

// The key from the configured text; nothing when it does not read as one.
std::optional<PublicKey> parsePublicKey(std::string_view text);

// Nothing when `signature` is a valid signature of `message` by `key`;
// otherwise the reason it is not.
std::optional<std::string> verifySignature(const PublicKey& key, std::string_view message, std::string_view signature);

// Standard base64 (with padding) of bytes; nothing when the text is not that.
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

}  // namespace qv::shell
