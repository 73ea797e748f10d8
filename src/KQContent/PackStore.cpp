/*
 * Keeps content files sealed on disk and obtains the key that seals them. Reading, writing, lookup
 * and removal check the name before sealedPath() turns it into a path. read() and write() throw
 * ContentError, while manifest() and complete() build on read() and has() and turn such failures
 * into an empty or false answer. PackKey gets the key from the secret store and makes a new one
 * only when no item exists or a malformed one has been deleted; load() waits for each step,
 * loadLater() chains them as callbacks.
 */
#include "KQContent/PackStore.h"

#include "Foundation/PrivateFiles.h"
#include "KQContent/ContentError.h"
#include "KQContent/ContentSettings.h"
#include "KQContent/SafeName.h"
#include "Platform/SecretStore.h"

#include "qw/crypto.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

namespace kqcontent {

namespace {

Q_LOGGING_CATEGORY(lcPacks, "quenwick.packs")

qw::ByteView view(const QByteArray &bytes) {
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

QByteArray toQByteArray(const qw::Bytes &bytes) {
    return QByteArray(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace

PackStore::PackStore(QString dir, const SymmetricKey &key) : dir_(std::move(dir)), key_(key) {}

bool PackStore::safe(const QString &name) {
    return safeName(name);
}

// Checks nothing itself, so callers run safe() first. A "/" in the name leads into a subfolder:
// "lessons/a.json" becomes "<dir>/lessons/a.json.enc".
QString PackStore::sealedPath(const QString &name) const {
    return dir_ + QLatin1Char('/') + name + QStringLiteral(".enc");
}

bool PackStore::has(const QString &name) const {
    return safe(name) && QFileInfo(sealedPath(name)).isFile();
}

void PackStore::write(const QString &name, const QByteArray &bytes) const {
    if (!safe(name))
        throw ContentError(ContentError::Kind::InvalidNameWrite,
                           QStringLiteral("refused store name for writing: %1").arg(name));
    // Sealing comes before any disk access, so a failure here leaves the folder and an older file
    // untouched.
    qw::Bytes sealed;
    // The empty braces are the associated data. read() must pass the same, or files already sealed
    // would no longer open.
    const auto status = qw::aead_seal_combined(qw::Aead::Aes256Gcm, key_, view(bytes), {}, sealed);
    if (status != qw::CryptoStatus::Ok)
        throw ContentError(ContentError::Kind::FileSystem,
                           QStringLiteral("cannot seal %1: %2")
                               .arg(name, QLatin1String(qw::crypto_status_name(status))));
    const QString path = sealedPath(name);
    // Taken from the full path rather than dir_, because a name with "/" needs its subfolders too.
    const QString parent = QFileInfo(path).absolutePath();
    if (!foundation::makePrivateFolder(parent))
        throw ContentError(ContentError::Kind::FileSystem,
                           QStringLiteral("cannot create folder %1").arg(parent));
    QSaveFile file(path);
    // A short write counts as a failure. QSaveFile replaces the target only in commit(), so an
    // earlier failure leaves the previous sealed file in place.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(toQByteArray(sealed)) != static_cast<qint64>(sealed.size()) || !file.commit())
        throw ContentError(ContentError::Kind::FileSystem,
                           QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

QByteArray PackStore::read(const QString &name) const {
    if (!safe(name))
        throw ContentError(ContentError::Kind::InvalidNameRead,
                           QStringLiteral("refused store name for reading: %1").arg(name));
    QFile file(sealedPath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw ContentError(ContentError::Kind::FileSystem,
                           QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
    const QByteArray sealed = file.readAll();
    // readAll() may return part of the data after an error. Without this check a disk fault would
    // be reported as a damaged sealed file.
    if (file.error() != QFileDevice::NoError)
        throw ContentError(ContentError::Kind::FileSystem,
                           QStringLiteral("cannot read %1: %2").arg(name, file.errorString()));
    qw::Bytes plain;
    // Plain bytes are returned only on Ok. A wrong key and altered bytes both fail authentication,
    // so CipherAuth does not tell them apart; any status not listed is reported as CipherAuth too.
    switch (qw::aead_open_combined(qw::Aead::Aes256Gcm, key_, view(sealed), {}, plain)) {
    case qw::CryptoStatus::Ok:
        return toQByteArray(plain);
    case qw::CryptoStatus::TooShort:
        throw ContentError(ContentError::Kind::CipherSize,
                           QStringLiteral("sealed file too short: %1").arg(name));
    case qw::CryptoStatus::AuthFailed:
        throw ContentError(ContentError::Kind::CipherAuth,
                           QStringLiteral("sealed file fails authentication: %1").arg(name));
    default:
        throw ContentError(ContentError::Kind::CipherAuth,
                           QStringLiteral("cannot open sealed file: %1").arg(name));
    }
}

void PackStore::remove(const QString &name) const noexcept {
    if (safe(name))
        QFile::remove(sealedPath(name));
}

std::optional<Manifest> PackStore::manifest() const {
    // A failed read and a failed decode both throw ContentError, so the caller cannot tell a first
    // run from a wrong key or a damaged manifest.
    try {
        return Manifest::fromJson(read(manifestName));
    } catch (const ContentError &) {
        return std::nullopt;
    }
}

// Presence is the whole test: the listed files are neither opened nor compared with their digests.
// A manifest that lists no files counts as complete.
bool PackStore::complete() const {
    const auto local = manifest();
    if (!local)
        return false;
    for (const auto &[name, digest] : local->files) {
        if (!has(name))
            return false;
    }
    return true;
}

namespace {

std::optional<SymmetricKey> keyOf(const QByteArray &data) {
    // Must come before the copy, which would run past the end of the fixed 32-byte array if the
    // item were longer.
    if (data.size() != static_cast<qsizetype>(SymmetricKey().size()))
        return std::nullopt;
    SymmetricKey key{};
    std::copy(data.begin(), data.end(), key.begin());
    return key;
}

std::optional<SymmetricKey> freshKey() {
    SymmetricKey key{};
    // On failure nothing is returned, so the zero-filled array is not used as a key.
    if (!qw::random_bytes(key)) {
        qCWarning(lcPacks) << "random source failed; no pack key";
        return std::nullopt;
    }
    return key;
}

QByteArray bytesOf(const SymmetricKey &key) {
    return QByteArray(reinterpret_cast<const char *>(key.data()),
                      static_cast<qsizetype>(key.size()));
}

} // namespace

// Follows the same decisions as load(): read, remove if the item is malformed, then write. Each
// path that gets its answers ends in one call of `done`, which is moved from callback to callback.
// The callbacks hold `secrets` by reference.
void PackKey::loadLater(platform::SecretStore &secrets, const QString &service, QObject *context,
                        std::function<void(std::optional<SymmetricKey>)> done) {
    using Status = platform::SecretStore::Status;
    using Done = std::function<void(std::optional<SymmetricKey>)>;
    auto store = [&secrets, service, context](Done finish) {
        const auto key = freshKey();
        if (!key) {
            finish(std::nullopt);
            return;
        }
        // The key is handed out only once it is stored. A key known to this run alone would seal
        // files that the next run could not open.
        secrets.writeLater(service, account, bytesOf(*key), context,
                           [key, finish = std::move(finish)](Status status) {
                               if (status != Status::Ok)
                                   qCWarning(lcPacks) << "cannot store a new pack key; running "
                                                         "without the pack store";
                               finish(status == Status::Ok ? key : std::nullopt);
                           });
    };
    secrets.readLater(service, account, context,
                      [&secrets, service, context, store,
                       done = std::move(done)](platform::SecretStore::Lookup found) mutable {
                          if (found.status == Status::Ok) {
                              if (const auto key = keyOf(found.data)) {
                                  done(key);
                                  return;
                              }
                              qCWarning(lcPacks) << "pack key item has" << found.data.size()
                                                 << "bytes; replacing it";
                              // The new key waits for the delete to succeed, so store() is called
                              // inside this callback.
                              secrets.removeLater(
                                  service, account, context,
                                  [store, done = std::move(done)](Status removed) mutable {
                                      if (removed != Status::Ok) {
                                          qCWarning(lcPacks) << "cannot delete the malformed "
                                                                "pack key; no pack store this run";
                                          done(std::nullopt);
                                          return;
                                      }
                                      store(std::move(done));
                                  });
                              // Needed because Ok also differs from NotFound: control would
                              // otherwise enter the next branch and call `done` after it was moved
                              // away.
                              return;
                          }
                          if (found.status != Status::NotFound) {
                              // The item may well exist: never overwrite it on a failed lookup.
                              qCWarning(lcPacks) << "secret store unavailable:" << found.message
                                                 << "- running without the pack store";
                              done(std::nullopt);
                              return;
                          }
                          store(std::move(done));
                      });
}

bool PackKey::needed(const QSettings &settings, const QString &dir) {
    if (settings.contains(ContentSettings::baseKey))
        return true;
    // Subfolders are searched because stored names may contain "/". One sealed file is enough,
    // since reading it takes the stored key.
    QDirIterator sealed(dir, {QStringLiteral("*.enc")}, QDir::Files, QDirIterator::Subdirectories);
    return sealed.hasNext();
}

// The blocking counterpart of loadLater(). The steps are written out separately here, so a change
// to one must be repeated in the other.
std::optional<SymmetricKey> PackKey::load(platform::SecretStore &secrets, const QString &service) {
    using Status = platform::SecretStore::Status;
    const auto found = secrets.read(service, account);
    if (found.status == Status::Ok) {
        if (found.data.size() == static_cast<qsizetype>(SymmetricKey().size())) {
            SymmetricKey key{};
            std::copy(found.data.begin(), found.data.end(), key.begin());
            return key;
        }
        qCWarning(lcPacks) << "pack key item has" << found.data.size() << "bytes; replacing it";
        // After a successful delete control falls through to making a key, just as for NotFound.
        if (secrets.remove(service, account) != Status::Ok) {
            qCWarning(lcPacks) << "cannot delete the malformed pack key; no pack store this run";
            return std::nullopt;
        }
    } else if (found.status != Status::NotFound) {
        // The item may well exist: never overwrite it on a failed lookup.
        qCWarning(lcPacks) << "secret store unavailable:" << found.message
                           << "- running without the pack store";
        return std::nullopt;
    }
    SymmetricKey key{};
    if (!qw::random_bytes(key)) {
        qCWarning(lcPacks) << "random source failed; no pack key";
        return std::nullopt;
    }
    const QByteArray data(reinterpret_cast<const char *>(key.data()),
                          static_cast<qsizetype>(key.size()));
    if (secrets.write(service, account, data) != Status::Ok) {
        qCWarning(lcPacks) << "cannot store a new pack key; running without the pack store";
        return std::nullopt;
    }
    return key;
}

} // namespace kqcontent
