/*
 * Checks a release signature through OpenSSL: the key and the decoded signature must have their
 * exact sizes, then the signed text is rebuilt from version and digest and verified in one call.
 * Failures along the way return false.
 */
#include "Platform/Update/ReleaseSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace platformupdate {

namespace {

constexpr int kKeySize = 32;
constexpr int kSignatureSize = 64;

struct PkeyFree {
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

} // namespace

QByteArray builtInReleaseKey() {
    return QByteArray::fromBase64("KrqAchq2etoYwcRb4Lr68faT6IjQuLS9JnycX/RRp7w=");
}

QByteArray signedReleaseText(const QString &version, const QString &sha256) {
    return version.toUtf8() + '\n' + sha256.trimmed().toLower().toUtf8();
}

bool releaseSignatureValid(const QByteArray &publicKey, const QString &version,
                           const QString &sha256, const QString &signatureBase64) {
    // OpenSSL is told kKeySize below whatever the array holds, so a shorter key would be read past
    // its end.
    if (publicKey.size() != kKeySize)
        return false;
    // Without the abort option Qt skips characters outside the alphabet, and a garbled text could
    // still decode.
    const auto decoded = QByteArray::fromBase64Encoding(signatureBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureSize)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
        kKeySize));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself, so no digest is named here.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    const QByteArray text = signedReleaseText(version, sha256);
    // Errors can be negative, which would convert to true: only 1 means valid.
    return EVP_DigestVerify(
               ctx.get(), reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
               decoded.decoded.size(), reinterpret_cast<const unsigned char *>(text.constData()),
               text.size()) == 1;
}

} // namespace platformupdate
