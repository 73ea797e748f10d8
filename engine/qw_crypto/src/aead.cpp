/*
 * Seals and opens data with an authenticated cipher through OpenSSL's EVP interface. The detached
 * functions do the cipher work in a fixed order: set key and nonce, feed the associated data, feed
 * the body, then finish with the tag. The combined functions add only the framing, drawing a nonce
 * and joining the parts, or cutting them apart again, before handing over to the detached ones.
 * Results are built in local buffers and moved out at the end, so a failed call leaves the
 * caller's output buffer as it was.
 */
#include "qw/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace qw {
namespace {

// Lets the many early returns below release the context without cleanup code of their own.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const EVP_CIPHER *evp_cipher(Aead cipher) {
    return cipher == Aead::Aes256Gcm ? EVP_aes_256_gcm() : EVP_chacha20_poly1305();
}

// EVP takes the key and nonce as bare pointers and reads as many bytes as the cipher needs, so a
// short view would be read past its end. Callers must run this before the init call.
CryptoStatus check_sizes(ByteView key, ByteView nonce) {
    if (key.size() != kAeadKeySize)
        return CryptoStatus::BadKeySize;
    if (nonce.size() != kAeadNonceSize)
        return CryptoStatus::BadNonceSize;
    return CryptoStatus::Ok;
}

// EVP takes int lengths; feed large inputs in slices.
constexpr std::size_t kChunk = 1 << 30;

} // namespace

const char *crypto_status_name(CryptoStatus status) {
    switch (status) {
    case CryptoStatus::Ok:
        return "ok";
    case CryptoStatus::BadKeySize:
        return "bad key size";
    case CryptoStatus::BadNonceSize:
        return "bad nonce size";
    case CryptoStatus::TooShort:
        return "sealed data too short";
    case CryptoStatus::AuthFailed:
        return "authentication failed";
    case CryptoStatus::RandomFailed:
        return "random source failed";
    case CryptoStatus::Internal:
        return "cipher failure";
    }
    return "unknown";
}

CryptoStatus aead_seal(Aead cipher, ByteView key, ByteView nonce, ByteView plain, ByteView aad,
                       Bytes &ciphertext, AeadTag &tag) {
    if (auto s = check_sizes(key, nonce); s != CryptoStatus::Ok)
        return s;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_EncryptInit_ex2(ctx.get(), evp_cipher(cipher), key.data(), nonce.data(), nullptr) != 1)
        return CryptoStatus::Internal;
    int n = 0;
    // A null output pointer tells EVP that the bytes are associated data. They must go in before
    // the body, and with an empty aad the loop does not run.
    for (std::size_t at = 0; at < aad.size(); at += kChunk) {
        int len = static_cast<int>(std::min(kChunk, aad.size() - at));
        if (EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad.data() + at, len) != 1)
            return CryptoStatus::Internal;
    }
    Bytes out(plain.size());
    for (std::size_t at = 0; at < plain.size(); at += kChunk) {
        // Each slice is at most 2^30 bytes, which fits an int. An input of 2.5 GiB goes through as
        // slices of 1, 1 and 0.5 GiB, and the tag still covers the whole.
        int len = static_cast<int>(std::min(kChunk, plain.size() - at));
        // Both ciphers give one output byte per input byte, so a different count means the offsets
        // into out would no longer match.
        if (EVP_EncryptUpdate(ctx.get(), out.data() + at, &n, plain.data() + at, len) != 1 ||
            n != len)
            return CryptoStatus::Internal;
    }
    std::uint8_t tail[16];
    // Nothing is left to flush with these ciphers, but the call is still needed: the tag can be
    // read only after it.
    if (EVP_EncryptFinal_ex(ctx.get(), tail, &n) != 1 || n != 0)
        return CryptoStatus::Internal;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kAeadTagSize),
                            tag.data()) != 1)
        return CryptoStatus::Internal;
    ciphertext = std::move(out);
    return CryptoStatus::Ok;
}

CryptoStatus aead_open(Aead cipher, ByteView key, ByteView nonce, ByteView ciphertext,
                       const AeadTag &tag, ByteView aad, Bytes &plain) {
    if (auto s = check_sizes(key, nonce); s != CryptoStatus::Ok)
        return s;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx ||
        EVP_DecryptInit_ex2(ctx.get(), evp_cipher(cipher), key.data(), nonce.data(), nullptr) != 1)
        return CryptoStatus::Internal;
    int n = 0;
    for (std::size_t at = 0; at < aad.size(); at += kChunk) {
        int len = static_cast<int>(std::min(kChunk, aad.size() - at));
        if (EVP_DecryptUpdate(ctx.get(), nullptr, &n, aad.data() + at, len) != 1)
            return CryptoStatus::Internal;
    }
    Bytes out(ciphertext.size());
    // Until the tag verifies, `out` is plaintext nobody may see: wiped on every way out (after
    // a success it has been moved to `plain` and is empty).
    struct Wipe {
        Bytes &b;
        ~Wipe() {
            if (!b.empty())
                OPENSSL_cleanse(b.data(), b.size());
        }
    } wipe{out};
    // Decryption yields bytes before anything is authenticated, so out must not leave this
    // function until the final step succeeds.
    for (std::size_t at = 0; at < ciphertext.size(); at += kChunk) {
        int len = static_cast<int>(std::min(kChunk, ciphertext.size() - at));
        if (EVP_DecryptUpdate(ctx.get(), out.data() + at, &n, ciphertext.data() + at, len) != 1 ||
            n != len)
            return CryptoStatus::Internal;
    }
    // The ctrl call takes a non-const pointer, hence the copy of the caller's const tag.
    AeadTag expected = tag;
    // The tag has to be set before the final call, which compares it with the one computed from
    // the data.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kAeadTagSize),
                            expected.data()) != 1)
        return CryptoStatus::Internal;
    std::uint8_t tail[16];
    if (EVP_DecryptFinal_ex(ctx.get(), tail, &n) != 1)
        return CryptoStatus::AuthFailed;
    plain = std::move(out);
    return CryptoStatus::Ok;
}

CryptoStatus aead_seal_combined(Aead cipher, ByteView key, ByteView plain, ByteView aad,
                                Bytes &out) {
    if (key.size() != kAeadKeySize)
        return CryptoStatus::BadKeySize;
    // Drawn anew for each call, because repeating a nonce under one key breaks the protection of
    // both ciphers. The nonce is not secret and travels in front of the ciphertext.
    std::array<std::uint8_t, kAeadNonceSize> nonce{};
    if (!random_bytes(nonce))
        return CryptoStatus::RandomFailed;
    Bytes ciphertext;
    AeadTag tag{};
    if (auto s = aead_seal(cipher, key, nonce, plain, aad, ciphertext, tag); s != CryptoStatus::Ok)
        return s;
    Bytes combined;
    combined.reserve(plain.size() + kAeadCombinedOverhead);
    combined.insert(combined.end(), nonce.begin(), nonce.end());
    combined.insert(combined.end(), ciphertext.begin(), ciphertext.end());
    combined.insert(combined.end(), tag.begin(), tag.end());
    out = std::move(combined);
    return CryptoStatus::Ok;
}

CryptoStatus aead_open_combined(Aead cipher, ByteView key, ByteView combined, ByteView aad,
                                Bytes &plain) {
    if (key.size() != kAeadKeySize)
        return CryptoStatus::BadKeySize;
    // Guards the subtraction below, which would wrap around for a shorter input. Exactly 28 bytes
    // is valid and stands for an empty plaintext.
    if (combined.size() < kAeadCombinedOverhead)
        return CryptoStatus::TooShort;
    // For 40 bytes the body is 12: the nonce is bytes 0..11, the ciphertext 12..23 and the tag
    // 24..39.
    const std::size_t body = combined.size() - kAeadCombinedOverhead;
    AeadTag tag{};
    std::copy_n(combined.data() + kAeadNonceSize + body, kAeadTagSize, tag.begin());
    return aead_open(cipher, key, combined.subspan(0, kAeadNonceSize),
                     combined.subspan(kAeadNonceSize, body), tag, aad, plain);
}

} // namespace qw
