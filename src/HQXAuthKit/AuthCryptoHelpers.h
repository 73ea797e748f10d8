// Random strings, digests and base64url forms for the sign-in ceremonies (nonces, PKCE verifiers
// and challenges, OAuth state, passkey challenges). Pure functions over the system random source
// and SHA-256.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace hqxauthkit::AuthCryptoHelpers {

// Fills the buffer with secure random bytes; false when it could not.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// The system's source (OpenSSL's RAND_bytes).
RandomSource systemRandom();

// `byteCount` random bytes in base64url form: 16 bytes give 22 characters, 32 give 43, 48 give
// 64, none the empty text. Nothing when the source fails; its buffer is then never used.
std::optional<QString> randomURLSafeString(std::size_t byteCount);
std::optional<QString> randomURLSafeString(std::size_t byteCount, const RandomSource &source);

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
QString sha256Hex(const QString &text);

// The "S256" PKCE code challenge of a verifier: SHA-256 of its UTF-8 bytes in base64url form
// (43 characters).
QString pkceChallenge(const QString &codeVerifier);

// Base64 with "-" and "_" in place of "+" and "/", without trailing "=".
QString base64URL(const QByteArray &bytes);

// The bytes of a passkey challenge: "-" and "_" read as "+" and "/", missing "=" padding added,
// then standard Base64 ("+" and "/" themselves pass). Nothing when the text does not decode.
std::optional<QByteArray> decodeChallenge(const QString &challengeB64U);

} // namespace hqxauthkit::AuthCryptoHelpers
