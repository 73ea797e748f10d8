// Small wrapper over OpenSSL 3 EVP: authenticated encryption (AES-256-GCM and
// ChaCha20-Poly1305 with 96-bit nonces and 128-bit tags), the system random source and SHA-256.
// No function throws; failures come back as a CryptoStatus. Key, nonce and tag sizes are the
// same for both ciphers, so container formats can switch cipher without changing their framing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qw {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::size_t kAeadKeySize = 32;
inline constexpr std::size_t kAeadNonceSize = 12;
inline constexpr std::size_t kAeadTagSize = 16;
// nonce | ciphertext | tag: the overhead of the combined form.
inline constexpr std::size_t kAeadCombinedOverhead = kAeadNonceSize + kAeadTagSize;
inline constexpr std::size_t kSha256Size = 32;

using AeadTag = std::array<std::uint8_t, kAeadTagSize>;
using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

enum class Aead { Aes256Gcm, ChaCha20Poly1305 };

enum class CryptoStatus {
    Ok,
    BadKeySize,   // key is not kAeadKeySize bytes
    BadNonceSize, // nonce is not kAeadNonceSize bytes
    TooShort,     // combined input shorter than kAeadCombinedOverhead
    AuthFailed,   // wrong key, altered ciphertext, tag or associated data
    RandomFailed, // the system random source gave nothing
    Internal,     // OpenSSL refused an operation it should accept
};

// Human-readable name of a status, for error details.
const char *crypto_status_name(CryptoStatus status);

// Detached form. Seals `plain` under `key` and `nonce`, authenticating `aad` too; writes the
// ciphertext (same length as `plain`) and the tag. The caller owns nonce uniqueness.
CryptoStatus aead_seal(Aead cipher, ByteView key, ByteView nonce, ByteView plain, ByteView aad,
                       Bytes &ciphertext, AeadTag &tag);

// Detached form. Opens what aead_seal made; `plain` is only written when the tag verifies.
CryptoStatus aead_open(Aead cipher, ByteView key, ByteView nonce, ByteView ciphertext,
                       const AeadTag &tag, ByteView aad, Bytes &plain);

// Combined form: a fresh random nonce, then nonce | ciphertext | tag in `out`
// (plain.size() + kAeadCombinedOverhead bytes).
CryptoStatus aead_seal_combined(Aead cipher, ByteView key, ByteView plain, ByteView aad,
                                Bytes &out);

// Combined form: splits nonce | ciphertext | tag and opens it. Fewer than
// kAeadCombinedOverhead bytes give TooShort.
CryptoStatus aead_open_combined(Aead cipher, ByteView key, ByteView combined, ByteView aad,
                                Bytes &plain);

// Fills `out` from the system random source (RAND_bytes). False when the source fails.
bool random_bytes(std::span<std::uint8_t> out);

Sha256Digest sha256(ByteView data);

// Lower-case hexadecimal, two digits per byte, no separator.
std::string hex_lower(ByteView data);

} // namespace qw
