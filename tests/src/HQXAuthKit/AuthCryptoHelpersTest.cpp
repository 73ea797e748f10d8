/*
 * Checks hashing, random strings and Base64 conversion against fixed texts and byte values. The
 * random source can be passed in, which lets the tests force a failure or known bytes where the
 * default source allows checks of length, alphabet and difference alone. Results that can fail are
 * optionals, and the cases keep an empty success apart from a failure.
 */
#include "HQXAuthKit/AuthCryptoHelpers.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace hqxauthkit;

namespace {

TEST(AuthCryptoHelpersTest, PkceChallengeMeetsTheRfc7636Example) {
    // The verifier is hashed as the characters it is written in, not as the bytes those would
    // decode to. The 32 bytes of the hash then give 43 characters without padding.
    EXPECT_EQ(AuthCryptoHelpers::pkceChallenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(AuthCryptoHelpersTest, Sha256HexInLowerCase) {
    EXPECT_EQ(AuthCryptoHelpers::sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(AuthCryptoHelpers::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // UTF-8 bytes, not UTF-16: "é" is c3 a9.
    EXPECT_EQ(AuthCryptoHelpers::sha256Hex(QString::fromUtf8("\xc3\xa9")),
              "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
}

TEST(AuthCryptoHelpersTest, RandomStringsHaveTheBase64UrlLengthAndAlphabet) {
    const QRegularExpression alphabet("^[A-Za-z0-9_-]*$");
    // Each character carries 6 bits: 16 bytes are 128 bits and need 22 characters, 32 bytes need
    // 43, and 48 bytes fill exactly 64. Zero bytes give an empty text that is still a success.
    for (auto [bytes, length] : {std::pair{16, 22}, {32, 43}, {48, 64}, {0, 0}}) {
        SCOPED_TRACE(bytes);
        const auto text = AuthCryptoHelpers::randomURLSafeString(bytes);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->size(), length);
        EXPECT_TRUE(alphabet.match(*text).hasMatch()) << text->toStdString();
    }
    // Two draws of 32 bytes agree by chance once in 2^256, so equal texts mean a source that
    // repeats itself.
    EXPECT_NE(AuthCryptoHelpers::randomURLSafeString(32),
              AuthCryptoHelpers::randomURLSafeString(32));
}

TEST(AuthCryptoHelpersTest, RandomSourceFailureGivesNothing) {
    int calls = 0;
    // It fills the buffer before it reports failure, so code that ignored the returned false would
    // produce a normal-looking text.
    const auto failing = [&calls](std::span<std::uint8_t> out) {
        ++calls;
        std::fill(out.begin(), out.end(), std::uint8_t{0x41}); // must not be used
        return false;
    };
    EXPECT_EQ(AuthCryptoHelpers::randomURLSafeString(16, failing), std::nullopt);
    // A failed source is asked once and not retried.
    EXPECT_EQ(calls, 1);
    // An empty callable also gives nothing; the default source does not step in for it.
    EXPECT_EQ(AuthCryptoHelpers::randomURLSafeString(16, {}), std::nullopt);

    const auto fixed = [](std::span<std::uint8_t> out) {
        std::fill(out.begin(), out.end(), std::uint8_t{0xfb});
        return true;
    };
    // 0xfb 0xfb 0xfb is "+/v7" in standard Base64.
    EXPECT_EQ(AuthCryptoHelpers::randomURLSafeString(3, fixed), QString("-_v7"));
}

TEST(AuthCryptoHelpersTest, ChallengeDecoding) {
    struct Case {
        const char *name;
        QString text;
        std::optional<QByteArray> bytes;
    };
    const QByteArray sample("\xfb\xff\xbe hi", 6); // "+/++IGhp" in standard Base64
    // "aGk" has three characters and "aGVsbG8" seven, so each is one short of a multiple of four
    // and still decodes. A lone character holds 6 bits, less than a byte, and is refused. Empty
    // text succeeds with empty bytes.
    const std::vector<Case> cases{
        {"url-safe alphabet", "-_--IGhp", sample},
        {"plus and slash pass", "+/++IGhp", sample},
        {"missing padding of two", "aGk", QByteArray("hi")},
        {"missing padding of one", "aGVsbG8", QByteArray("hello")},
        {"padding already there", "aGk=", QByteArray("hi")},
        {"empty", "", QByteArray()},
        {"character outside Base64", "aG$k", std::nullopt},
        {"a lone character", "a", std::nullopt},
        {"non-ASCII", QString::fromUtf8("a\xc3\xa9Gk"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AuthCryptoHelpers::decodeChallenge(c.text), c.bytes);
    }
}

TEST(AuthCryptoHelpersTest, Base64UrlHasNoPadding) {
    // Two bytes are 16 bits and take three characters, where padded Base64 would add one "=".
    EXPECT_EQ(AuthCryptoHelpers::base64URL(QByteArray("\xfb\xff", 2)), "-_8");
    EXPECT_EQ(AuthCryptoHelpers::base64URL({}), "");
}

} // namespace
