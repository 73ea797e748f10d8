/*
 * Turns text and random bytes into the forms that the sign-in exchanges carry. Text is taken as
 * UTF-8 and hashed, then written as hex or base64url; random bytes go from a source through the
 * same base64url step. Decoding runs the other way and answers bad input with nothing.
 */
#include "HQXAuthKit/AuthCryptoHelpers.h"

#include "qw/crypto.h"

#include <vector>

namespace hqxauthkit::AuthCryptoHelpers {

namespace {

// Points into `bytes` without copying. The temporaries of toUtf8() below live to the end of their
// full expression, so the hash still reads valid memory.
qw::ByteView bytesOf(const QByteArray &bytes) {
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

QByteArray toByteArray(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace

RandomSource systemRandom() {
    return [](std::span<std::uint8_t> out) { return qw::random_bytes(out); };
}

std::optional<QString> randomURLSafeString(std::size_t byteCount) {
    return randomURLSafeString(byteCount, systemRandom());
}

std::optional<QString> randomURLSafeString(std::size_t byteCount, const RandomSource &source) {
    std::vector<std::uint8_t> buffer(byteCount);
    // A count of zero does not ask the source, so even an empty source then gives the empty text.
    if (byteCount > 0 && (!source || !source(buffer)))
        return std::nullopt;
    return base64URL(toByteArray(buffer));
}

QString sha256Hex(const QString &text) {
    const qw::Sha256Digest digest = qw::sha256(bytesOf(text.toUtf8()));
    return QString::fromStdString(qw::hex_lower(digest));
}

QString pkceChallenge(const QString &codeVerifier) {
    return base64URL(toByteArray(qw::sha256(bytesOf(codeVerifier.toUtf8()))));
}

QString base64URL(const QByteArray &bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> decodeChallenge(const QString &challengeB64U) {
    QByteArray text = challengeB64U.toUtf8();
    text.replace('-', '+').replace('_', '/');
    // Base64 works in groups of four: 22 characters leave 2 and get two "=", 43 leave 3 and get
    // one.
    if (const qsizetype rest = text.size() % 4; rest != 0)
        text.append(4 - rest, '=');
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace hqxauthkit::AuthCryptoHelpers
