// Sealed content packs: a 32-byte key, four framings recognised by themselves, and DEFLATE
// bundles.
//
// Framings of the stored bytes:
//   plain JSON    the JSON text itself (no cipher)
//   combined box  nonce(12) | ciphertext | tag(16), AES-256-GCM, no associated data
//   "QWE1"        "QWE1" | nonce(12) | ciphertext | tag(16), AES-256-GCM over the aad
//   "QWC1"        "QWC1" | nonce(12) | ciphertext | tag(16), ChaCha20-Poly1305 over the aad
// The aad is the pack's logical path, so a framed pack copied to another path does not open.
// Every failure throws CryptoError; no partial output is ever returned.
#pragma once

#include "qw/crypto.h"

#include <array>
#include <cstddef>
#include <exception>
#include <ostream>
#include <string>

namespace qw {

class CryptoError : public std::exception {
public:
    enum class Kind {
        BadKey,     // key not 32 bytes
        TooShort,   // data too short
        Decrypt,    // decryption or authentication failed
        Encrypt,    // encryption failed
        Random,     // no random bytes
        Decompress, // decompression failed
    };

    explicit CryptoError(Kind kind) : kind_(kind) {}
    Kind kind() const noexcept { return kind_; }
    // The fixed Vietnamese message of the kind, the error's text wherever it is shown.
    const char *message() const noexcept;
    const char *what() const noexcept override { return message(); }

private:
    Kind kind_;
};

// Exactly 32 bytes, overwritten with zeros when released. Never prints its bytes.
class SecretKey {
public:
    static constexpr std::size_t size = kAeadKeySize;

    // Throws CryptoError BadKey unless `bytes` has exactly 32 bytes.
    static SecretKey from_bytes(ByteView bytes);
    // 32 bytes from the system random source; throws CryptoError Random when it fails.
    static SecretKey generate();

    SecretKey(const SecretKey &other) : bytes_(other.bytes_) {}
    SecretKey &operator=(const SecretKey &other);
    ~SecretKey();

    ByteView bytes() const { return bytes_; }

    // "SecretKey(***)".
    std::string to_string() const { return "SecretKey(***)"; }
    friend std::ostream &operator<<(std::ostream &os, const SecretKey &) {
        return os << "SecretKey(***)";
    }

private:
    SecretKey() = default;
    std::array<std::uint8_t, size> bytes_{};
};

enum class Framing { PlainJson, CombinedBox, Qwe1, Qwc1 };

// "QWE1" / "QWC1" by their magic; otherwise plain JSON when, after one optional byte-order mark
// and JSON white space, the text starts with "[" or "{" and everything after the byte-order
// mark is valid UTF-8; anything else is a combined box.
Framing detect(ByteView data);

// Plain JSON returns `plain` unchanged; the others seal with a fresh random nonce.
Bytes seal(const SecretKey &key, Framing framing, ByteView plain, ByteView aad);

// Opens whatever framing `data` has. The combined box ignores `aad`.
Bytes open(const SecretKey &key, ByteView data, ByteView aad);

// Largest inflated size open_deflate_bundle accepts; more is a decompression failure.
inline constexpr std::size_t kMaxInflatedSize = std::size_t{64} << 20;

// open, then raw DEFLATE (no zlib header) of the whole result. The decrypted intermediate bytes
// are wiped before they are released.
Bytes open_deflate_bundle(const SecretKey &key, ByteView data, ByteView aad);

// Raw DEFLATE of `data`, for writing bundles.
Bytes deflate_raw(ByteView data);
// Raw inflate of the whole input, at most `max_size` bytes out; CryptoError Decompress on
// invalid, incomplete, trailing or oversized data.
Bytes inflate_raw(ByteView data, std::size_t max_size = kMaxInflatedSize);

// Overwrites the bytes with zeros in a way the compiler keeps.
void wipe(std::span<std::uint8_t> bytes);

} // namespace qw
