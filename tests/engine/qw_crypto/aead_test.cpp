/*
 * Checks authenticated encryption, SHA-256 and random bytes against known answers, round trips and
 * altered input. The AEAD functions come in two forms: one takes the nonce from the caller and
 * keeps the tag apart, the other picks the nonce itself and returns a single buffer. Both report
 * through CryptoStatus and write to output arguments, so a status is asserted before the output is
 * used.
 */
#include "qw/crypto.h"

#include <gtest/gtest.h>

#include "bytes_fixture.h"

#include <string>

namespace {

// Reads two digits at a time, "07" giving 7. Testing i + 1 keeps the loop from wrapping on an
// empty string and skips an odd last digit; a pair that does not start with a hex digit makes
// std::stoi throw.
qw::Bytes from_hex(const std::string &hex) {
    qw::Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

using qw::test::text;

struct Vector {
    const char *name;
    qw::Aead cipher;
    qw::Bytes key, nonce, aad, plain;
    // Lowercase hex, to match hex_lower. For a long message the start of the ciphertext is enough,
    // because the tag depends on all of it.
    std::string ciphertextPrefix, tag;
};

// Published test vectors: the GCM specification's test case 14 (AES-256, zero key and nonce)
// and the ChaCha20-Poly1305 AEAD example of RFC 8439, section 2.8.2.
std::vector<Vector> vectors() {
    qw::Bytes chachaKey;
    // Gives the 32 key bytes 0x80 to 0x9f; the upper bound is exclusive.
    for (int b = 0x80; b < 0xa0; ++b)
        chachaKey.push_back(static_cast<std::uint8_t>(b));
    return {
        {"aes-gcm zero key",
         qw::Aead::Aes256Gcm,
         qw::Bytes(32, 0),
         qw::Bytes(12, 0),
         {},
         qw::Bytes(16, 0),
         "cea7403d4d606b6e074ec5d3baf39d18",
         "d0d1c8a799996bf0265b98b5d48ab919"},
        {"aes-gcm empty",
         qw::Aead::Aes256Gcm,
         qw::Bytes(32, 0),
         qw::Bytes(12, 0),
         {},
         {},
         "",
         "530f8afbc74536b9a963b4f1c4cb738b"},
        {"chacha rfc8439", qw::Aead::ChaCha20Poly1305, chachaKey,
         from_hex("070000004041424344454647"), from_hex("50515253c0c1c2c3c4c5c6c7"),
         text("Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
              "the future, sunscreen would be it."),
         "d31a8d34648e60db7b86afbc53ef7ec2", "1ae10b594f09e26a7e902ecbd0600691"},
    };
}

TEST(Aead, KnownVectorsSealAndOpen) {
    for (const auto &v : vectors()) {
        SCOPED_TRACE(v.name);
        qw::Bytes ct;
        qw::AeadTag tag{};
        ASSERT_EQ(qw::aead_seal(v.cipher, v.key, v.nonce, v.plain, v.aad, ct, tag),
                  qw::CryptoStatus::Ok);
        // Neither cipher pads, so the ciphertext is as long as the message, and empty for an empty
        // one, which still gets a tag.
        EXPECT_EQ(ct.size(), v.plain.size());
        EXPECT_EQ(qw::hex_lower(ct).substr(0, v.ciphertextPrefix.size()), v.ciphertextPrefix);
        EXPECT_EQ(qw::hex_lower(tag), v.tag);
        qw::Bytes back;
        ASSERT_EQ(qw::aead_open(v.cipher, v.key, v.nonce, ct, tag, v.aad, back),
                  qw::CryptoStatus::Ok);
        EXPECT_EQ(back, v.plain);
    }
}

TEST(Aead, CombinedFormRoundTripsWithFreshNonce) {
    for (auto cipher : {qw::Aead::Aes256Gcm, qw::Aead::ChaCha20Poly1305}) {
        qw::Bytes key(32, 7);
        qw::Bytes a, b;
        ASSERT_EQ(qw::aead_seal_combined(cipher, key, text("hello"), {}, a), qw::CryptoStatus::Ok);
        ASSERT_EQ(qw::aead_seal_combined(cipher, key, text("hello"), {}, b), qw::CryptoStatus::Ok);
        EXPECT_EQ(a.size(), 5 + qw::kAeadCombinedOverhead);
        // Same key and same message, so the difference comes from the fresh nonce. Repeating a
        // nonce under one key would break both ciphers.
        EXPECT_NE(a, b);
        qw::Bytes plain;
        ASSERT_EQ(qw::aead_open_combined(cipher, key, b, {}, plain), qw::CryptoStatus::Ok);
        EXPECT_EQ(plain, text("hello"));

        qw::Bytes empty;
        ASSERT_EQ(qw::aead_seal_combined(cipher, key, {}, {}, empty), qw::CryptoStatus::Ok);
        // An empty message still costs 28 bytes: 12 for the nonce and 16 for the tag.
        EXPECT_EQ(empty.size(), 28u);
        // plain still holds "hello" from above, so this also shows that opening replaces old
        // output instead of adding to it.
        ASSERT_EQ(qw::aead_open_combined(cipher, key, empty, {}, plain), qw::CryptoStatus::Ok);
        EXPECT_TRUE(plain.empty());
    }
}

TEST(Aead, EveryAlteredByteFailsAuthentication) {
    for (auto cipher : {qw::Aead::Aes256Gcm, qw::Aead::ChaCha20Poly1305}) {
        // The two nines mark the output buffer, so the last check can tell whether a failed open
        // wrote to it.
        qw::Bytes key(32, 1), sealed, plain{9, 9};
        ASSERT_EQ(qw::aead_seal_combined(cipher, key, text("abc"), text("ad"), sealed),
                  qw::CryptoStatus::Ok);
        // Covers nonce, ciphertext and tag, 3 + 28 = 31 positions, with one bit flipped in each.
        for (std::size_t i = 0; i < sealed.size(); ++i) {
            qw::Bytes bad = sealed;
            bad[i] ^= 0x01;
            EXPECT_EQ(qw::aead_open_combined(cipher, key, bad, text("ad"), plain),
                      qw::CryptoStatus::AuthFailed)
                << "byte " << i;
        }
        // The associated data is not stored in the sealed buffer; the caller must supply the same
        // bytes again. A wrong key gives the same status, so the two cannot be told apart.
        EXPECT_EQ(qw::aead_open_combined(cipher, key, sealed, text("AD"), plain),
                  qw::CryptoStatus::AuthFailed);
        EXPECT_EQ(qw::aead_open_combined(cipher, qw::Bytes(32, 2), sealed, text("ad"), plain),
                  qw::CryptoStatus::AuthFailed);
        EXPECT_EQ(plain, (qw::Bytes{9, 9})) << "output untouched on failure";
    }
}

TEST(Aead, SizeErrors) {
    qw::Bytes out;
    qw::AeadTag tag{};
    EXPECT_EQ(
        qw::aead_seal(qw::Aead::Aes256Gcm, qw::Bytes(16, 0), qw::Bytes(12, 0), {}, {}, out, tag),
        qw::CryptoStatus::BadKeySize);
    EXPECT_EQ(
        qw::aead_seal(qw::Aead::Aes256Gcm, qw::Bytes(32, 0), qw::Bytes(8, 0), {}, {}, out, tag),
        qw::CryptoStatus::BadNonceSize);
    // 27 bytes is one short of nonce plus tag, so the length alone rules it out and the status is
    // not AuthFailed.
    EXPECT_EQ(
        qw::aead_open_combined(qw::Aead::Aes256Gcm, qw::Bytes(32, 0), qw::Bytes(27, 0), {}, out),
        qw::CryptoStatus::TooShort);
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(qw::hex_lower(qw::sha256({})),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(qw::hex_lower(qw::sha256(text("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Random, FillsAndDiffers) {
    // Both start as zeros, so a call that reported success without writing would leave them equal
    // and fail the test.
    std::array<std::uint8_t, 32> a{}, b{};
    ASSERT_TRUE(qw::random_bytes(a));
    ASSERT_TRUE(qw::random_bytes(b));
    EXPECT_NE(a, b);
}

} // namespace
