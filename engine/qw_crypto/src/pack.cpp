/*
 * Encrypts and decrypts content in several framings, told apart by their first bytes. seal puts a
 * four-byte magic before the AEAD output for Qwe1 and Qwc1 and none for CombinedBox, while
 * PlainJson is copied through unencrypted. open asks detect for the framing, strips the magic and
 * decrypts; open_deflate_bundle then inflates the result. Failures are thrown as CryptoError,
 * whose message is Vietnamese text, and key bytes are wiped on destruction.
 */
#include "qw/pack.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace qw {

namespace {

constexpr std::size_t kMagicSize = 4;
constexpr std::uint8_t kQwe1[kMagicSize] = {'Q', 'W', 'E', '1'};
constexpr std::uint8_t kQwc1[kMagicSize] = {'Q', 'W', 'C', '1'};

bool starts_with(ByteView data, const std::uint8_t (&magic)[kMagicSize]) {
    return data.size() >= kMagicSize && std::memcmp(data.data(), magic, kMagicSize) == 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(ByteView s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        std::uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint8_t lo = 0x80, hi = 0xBF;
        // C0 and C1 could only begin overlong forms, and 80..BF are continuation bytes, so none of
        // them may lead a sequence.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // The first continuation byte has a narrower range after some leads: E0 80 80 would be
            // overlong, and ED A0 80 would be the surrogate U+D800.
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            // F0 80 would start an overlong form, and F4 90 80 80 would be U+110000, one past the
            // last code point.
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // Checked before any continuation byte is read, so a sequence cut off at the end never
        // reads past the data.
        if (n - i < len)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

// Qwe1 and CombinedBox share AES-256-GCM and differ only in the magic and the use of aad.
Aead cipher_of(Framing f) {
    return f == Framing::Qwc1 ? Aead::ChaCha20Poly1305 : Aead::Aes256Gcm;
}

} // namespace

const char *CryptoError::message() const noexcept {
    switch (kind_) {
    case Kind::BadKey:
        return "khoá phải dài 32 byte";
    case Kind::TooShort:
        return "dữ liệu quá ngắn";
    case Kind::Decrypt:
        return "giải mã hoặc kiểm toàn vẹn thất bại";
    case Kind::Encrypt:
        return "mã hoá thất bại";
    case Kind::Random:
        return "không lấy được số ngẫu nhiên";
    case Kind::Decompress:
        return "giải nén thất bại";
    }
    // Reached only if kind_ holds none of the listed values.
    return "";
}

// OPENSSL_cleanse is used because a plain memset just before memory is released may be optimised
// away.
void wipe(std::span<std::uint8_t> bytes) {
    if (!bytes.empty())
        OPENSSL_cleanse(bytes.data(), bytes.size());
}

SecretKey SecretKey::from_bytes(ByteView bytes) {
    if (bytes.size() != size)
        throw CryptoError(CryptoError::Kind::BadKey);
    SecretKey key;
    std::copy(bytes.begin(), bytes.end(), key.bytes_.begin());
    return key;
}

SecretKey SecretKey::generate() {
    SecretKey key;
    if (!random_bytes(key.bytes_))
        throw CryptoError(CryptoError::Kind::Random);
    return key;
}

SecretKey &SecretKey::operator=(const SecretKey &other) {
    bytes_ = other.bytes_;
    return *this;
}

SecretKey::~SecretKey() {
    wipe(bytes_);
}

Framing detect(ByteView data) {
    if (starts_with(data, kQwe1))
        return Framing::Qwe1;
    if (starts_with(data, kQwc1))
        return Framing::Qwc1;
    ByteView text = data;
    // The byte order mark is skipped for the test only; open still returns it with the JSON.
    if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
        text = text.subspan(3);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == '\t' || text[i] == '\n' || text[i] == '\f' ||
                               text[i] == '\r' || text[i] == ' '))
        ++i;
    // Empty or all-whitespace data counts as a box, so open puts it through decryption instead of
    // returning it.
    if (i == text.size())
        return Framing::CombinedBox;
    // Ciphertext can start with a bracket by chance, so the whole text must also be valid UTF-8 to
    // count as JSON.
    if ((text[i] == '[' || text[i] == '{') && valid_utf8(text))
        return Framing::PlainJson;
    return Framing::CombinedBox;
}

Bytes seal(const SecretKey &key, Framing framing, ByteView plain, ByteView aad) {
    if (framing == Framing::PlainJson)
        return Bytes(plain.begin(), plain.end());
    Bytes combined;
    // CombinedBox ignores the caller's aad; open must do the same, or the tag would not match.
    ByteView ad = framing == Framing::CombinedBox ? ByteView() : aad;
    switch (aead_seal_combined(cipher_of(framing), key.bytes(), plain, ad, combined)) {
    case CryptoStatus::Ok:
        break;
    case CryptoStatus::RandomFailed:
        throw CryptoError(CryptoError::Kind::Random);
    default:
        throw CryptoError(CryptoError::Kind::Encrypt);
    }
    if (framing == Framing::CombinedBox)
        return combined;
    Bytes out;
    out.reserve(kMagicSize + combined.size());
    const auto &magic = framing == Framing::Qwe1 ? kQwe1 : kQwc1;
    out.insert(out.end(), magic, magic + kMagicSize);
    out.insert(out.end(), combined.begin(), combined.end());
    return out;
}

Bytes open(const SecretKey &key, ByteView data, ByteView aad) {
    const Framing framing = detect(data);
    if (framing == Framing::PlainJson)
        return Bytes(data.begin(), data.end());
    ByteView body = data;
    ByteView ad = aad;
    if (framing == Framing::CombinedBox)
        ad = {};
    else
        body = data.subspan(kMagicSize);
    // Measured after the magic is removed, so its four bytes don't count towards the minimum.
    if (body.size() < kAeadCombinedOverhead)
        throw CryptoError(CryptoError::Kind::TooShort);
    Bytes plain;
    switch (aead_open_combined(cipher_of(framing), key.bytes(), body, ad, plain)) {
    case CryptoStatus::Ok:
        return plain;
    default:
        throw CryptoError(CryptoError::Kind::Decrypt);
    }
}

Bytes open_deflate_bundle(const SecretKey &key, ByteView data, ByteView aad) {
    Bytes decrypted = open(key, data, aad);
    // Declared after decrypted and so destroyed before it: the bytes are wiped while still alive,
    // also when inflate_raw throws.
    struct Wiper {
        Bytes &b;
        ~Wiper() { wipe(b); }
    } wiper{decrypted};
    return inflate_raw(decrypted);
}

} // namespace qw
