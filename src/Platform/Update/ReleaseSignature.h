// Who made a release: an Ed25519 signature over the release's version and its package digest,
// checked against the maker's public key.
#pragma once

#include <QByteArray>
#include <QString>

namespace platformupdate {

// The maker's release key: 32 raw Ed25519 public-key bytes.
QByteArray builtInReleaseKey();

// What a release signature covers: the version, a line break and the package's SHA-256 as
// lower-case hexadecimal (white space around it dropped).
QByteArray signedReleaseText(const QString &version, const QString &sha256);

// True when `signatureBase64` is a valid Ed25519 signature of signedReleaseText(version, sha256)
// by `publicKey` (32 raw bytes). Any malformed input is simply not valid.
bool releaseSignatureValid(const QByteArray &publicKey, const QString &version,
                           const QString &sha256, const QString &signatureBase64);

} // namespace platformupdate
