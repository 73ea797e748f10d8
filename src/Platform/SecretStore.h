// Stands in for the macOS Keychain's generic-password items: small per-user secrets kept under a
// service and an account name. The real store is the desktop's Secret Service
// (KeychainSecretStore); tests use MemorySecretStore. There is never a plain-file fallback: without
// a Secret Service every call reports Unavailable.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QDBusConnection;
class QObject;

namespace platform {

class SecretStore {
public:
    enum class Status {
        Ok,
        NotFound,    // the lookup worked and there is no such item
        Unavailable, // no secret service
        Locked,      // the keyring stayed locked: its unlock was dismissed, refused or failed
        Failed,      // anything else, a call that timed out among them
    };

    struct Lookup {
        Status status = Status::Failed;
        QByteArray data; // the item's bytes when status is Ok
        QString message; // why it failed, for logs
    };

    virtual ~SecretStore() = default;

    // Whether a secret service is there to ask, found without asking it (nor reading a secret).
    virtual bool present() { return true; }

    virtual Lookup read(const QString &service, const QString &account) = 0;
    // Adds the item or replaces its data.
    virtual Status write(const QString &service, const QString &account,
                         const QByteArray &data) = 0;
    // Removing an item that does not exist is Ok.
    virtual Status remove(const QString &service, const QString &account) = 0;

    // The same calls without waiting on the service: `done` runs later on the thread of
    // `context`, once the service answers; never when it does not or `context` is gone. Here
    // they run the waiting call and post its answer.
    virtual void readLater(const QString &service, const QString &account, QObject *context,
                           std::function<void(Lookup)> done);
    virtual void writeLater(const QString &service, const QString &account, const QByteArray &data,
                            QObject *context, std::function<void(Status)> done);
    virtual void removeLater(const QString &service, const QString &account, QObject *context,
                             std::function<void(Status)> done);
};

// Whether `bus` has a Secret Service: the name "org.freedesktop.secrets" has an owner or can be
// activated. Asks the bus alone, never the service; false without a connection.
bool secretServicePresent(const QDBusConnection &bus);

// The desktop's Secret Service through QtKeychain. The plain calls block until the service
// answers (they run a local event loop, so a QCoreApplication must exist); the later ones never
// block, so a keyring that asks for a password (or never answers) holds nothing up.
//
// A lookup that finds no entry is NotFound only in an open keyring: the service's own answer is the
// same when the learner dismisses its unlock dialog, so the default keyring's "Locked" property
// tells the two apart (Locked when it stays locked or does not answer).
class KeychainSecretStore : public SecretStore {
public:
    // secretServicePresent() on the session bus.
    bool present() override;
    Lookup read(const QString &service, const QString &account) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;
    void readLater(const QString &service, const QString &account, QObject *context,
                   std::function<void(Lookup)> done) override;
    void writeLater(const QString &service, const QString &account, const QByteArray &data,
                    QObject *context, std::function<void(Status)> done) override;
    void removeLater(const QString &service, const QString &account, QObject *context,
                     std::function<void(Status)> done) override;
};

// In memory, for tests: can be told to fail its next calls.
class MemorySecretStore : public SecretStore {
public:
    Lookup read(const QString &service, const QString &account) override;
    Status write(const QString &service, const QString &account, const QByteArray &data) override;
    Status remove(const QString &service, const QString &account) override;

    bool present() override { return present_; }
    void setPresent(bool present) { present_ = present; }

    // Every read (write, remove) answers this status until reset with std::nullopt.
    void failReads(std::optional<Status> status) { readFailure_ = status; }
    void failWrites(std::optional<Status> status) { writeFailure_ = status; }
    void failRemoves(std::optional<Status> status) { removeFailure_ = status; }

    std::optional<QByteArray> item(const QString &service, const QString &account) const;
    int writeCount() const { return writes_; }
    // Reads, writes and removes asked of the store, failed ones included.
    int calls() const { return calls_; }

private:
    QHash<std::pair<QString, QString>, QByteArray> items_;
    std::optional<Status> readFailure_, writeFailure_, removeFailure_;
    int writes_ = 0;
    int calls_ = 0;
    bool present_ = true;
};

} // namespace platform
