// The sealed local pack store: a folder holding one file per stored name, "<name>.enc", each an
// AES-256-GCM combined box (12-byte nonce | ciphertext | 16-byte tag, no associated data) under
// the device's pack key. Downloaded content never lies on disk in plain form.
#pragma once

#include "KQContent/Manifest.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QObject;
class QSettings;

namespace platform {
class SecretStore;
}

namespace kqcontent {

using SymmetricKey = std::array<std::uint8_t, 32>;

// A value: copies share the folder and the key; every operation goes to the file system.
class PackStore {
public:
    PackStore(QString dir, const SymmetricKey &key);

    const QString &dir() const { return dir_; }
    const SymmetricKey &key() const { return key_; }

    // The name passes `safe` and its sealed file exists.
    bool has(const QString &name) const;
    // Seals and atomically replaces "<dir>/<name>.enc", creating folders as needed. Throws
    // ContentError: InvalidNameWrite, FileSystem.
    void write(const QString &name, const QByteArray &bytes) const;
    // Throws ContentError: InvalidNameRead, FileSystem, CipherSize, CipherAuth.
    QByteArray read(const QString &name) const;
    // Deletes the sealed file; unsafe names and every failure are ignored.
    void remove(const QString &name) const noexcept;

    // The last manifest applied by a refresh ("manifest.json"); nothing on any failure.
    std::optional<Manifest> manifest() const;
    // A local manifest exists and every file it lists is stored.
    bool complete() const;

    static bool safe(const QString &name);
    static inline const QString manifestName = QStringLiteral("manifest.json");

    // "<dir>/<name>.enc"; only meaningful for safe names.
    QString sealedPath(const QString &name) const;

private:
    QString dir_;
    SymmetricKey key_;
};

// The per-device pack key, kept in the user's secret store under (service, "pack-key").
struct PackKey {
    static inline const QString account = QStringLiteral("pack-key");

    // The secret store service of the pack key: the application id followed by ".packs".
    static QString service(const QString &applicationId) {
        return applicationId + QStringLiteral(".packs");
    }

    // Whether this run needs the key: a content service is set (a refresh seals what it
    // fetches), or the store folder `dir` holds sealed files from an earlier run. Asks no
    // secret store.
    static bool needed(const QSettings &settings, const QString &dir);

    // The stored 32-byte key. A new key is made and stored only when the lookup finds no item;
    // an item of another length is deleted and replaced; any other lookup failure, or a failed
    // add, gives nothing (the program then runs without the sealed store) and keeps the item.
    static std::optional<SymmetricKey> load(platform::SecretStore &secrets, const QString &service);
    // The same without waiting on the secret store: `done` runs on `context`'s thread with the
    // key or none; never when the store does not answer. `secrets` must outlive `context`.
    static void loadLater(platform::SecretStore &secrets, const QString &service, QObject *context,
                          std::function<void(std::optional<SymmetricKey>)> done);
};

} // namespace kqcontent
