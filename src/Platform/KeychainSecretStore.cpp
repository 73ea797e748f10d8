#include "Platform/SecretStore.h"

#include "Platform/SecretServiceWaits.h"

#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QPointer>

namespace platform {

namespace {

const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");
// The "Locked" property answers at once unless the service hangs.
constexpr int kLockedQueryMs = 5000;

SecretStore::Status statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecretStore::Status::Locked;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStore::Status::Unavailable;
    default:
        return SecretStore::Status::Failed;
    }
}

// Asks for the default keyring's "Locked" property; it never prompts.
QDBusMessage lockedQuery() {
    return QDBusMessage::createMethodCall(
               kSecretsName, QStringLiteral("/org/freedesktop/secrets/aliases/default"),
               QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"))
           << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
}

// What a lookup that found no entry means, given the answer to lockedQuery(): NotFound in an open
// keyring, or where there is no default keyring at all (nothing was stored); Locked when it is
// locked or the service did not say.
SecretStore::Status notFoundIn(const QDBusMessage &answer) {
    using Status = SecretStore::Status;
    if (answer.type() == QDBusMessage::ReplyMessage) {
        const QVariant locked = answer.arguments().value(0).value<QDBusVariant>().variant();
        if (locked.typeId() != QMetaType::Bool)
            return Status::Locked;
        return locked.toBool() ? Status::Locked : Status::NotFound;
    }
    static const QStringList noKeyring{QStringLiteral("org.freedesktop.Secret.Error.NoSuchObject"),
                                       QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                       QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")};
    return noKeyring.contains(answer.errorName()) ? Status::NotFound : Status::Locked;
}

// A failure where no service is there to answer is its absence.
SecretStore::Status settled(SecretStore::Status status, SecretStore &store) {
    if (status == SecretStore::Status::Failed && !store.present())
        return SecretStore::Status::Unavailable;
    return status;
}

// Runs a job to its end. Jobs never fall back to a plain settings file. Events are processed by
// hand rather than through QEventLoop::exec, which returns at once once the application has been
// asked to quit and would leave the job unfinished and its error unset.
void run(QKeychain::Job &job, const QString &account) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, [&finished] { finished = true; });
    SecretServiceWaits &waits = SecretServiceWaits::shared();
    const quint64 call = waits.begin(job.service());
    job.start();
    QEventLoop loop;
    while (!finished)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    waits.end(call);
}

// Starts a job that deletes itself once it ends; `finished` runs on `context` with the job.
template <class Job>
void startLater(Job *job, const QString &account, QObject *context,
                std::function<void(Job &)> finished) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(account);
    SecretServiceWaits &waits = SecretServiceWaits::shared();
    const quint64 call = waits.begin(job->service());
    // Ended whether or not `context` is still there to hear the answer.
    QObject::connect(job, &QKeychain::Job::finished, &waits, [&waits, call] { waits.end(call); });
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [job, finished = std::move(finished)] { finished(*job); });
    job->start();
}

} // namespace

bool KeychainSecretStore::present() {
    return secretServicePresent(QDBusConnection::sessionBus());
}

bool secretServicePresent(const QDBusConnection &bus) {
    const QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    const QDBusReply<bool> owned = names->isServiceRegistered(kSecretsName);
    if (owned.isValid() && owned.value())
        return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSecretsName);
}

void KeychainSecretStore::readLater(const QString &service, const QString &account,
                                    QObject *context, std::function<void(Lookup)> done) {
    startLater<QKeychain::ReadPasswordJob>(
        new QKeychain::ReadPasswordJob(service), account, context,
        [this, context, done = std::move(done)](QKeychain::ReadPasswordJob &job) {
            const Status status = settled(statusOf(job.error()), *this);
            if (status != Status::NotFound) {
                done({status, status == Status::Ok ? job.binaryData() : QByteArray(),
                      job.errorString()});
                return;
            }
            auto *watcher = new QDBusPendingCallWatcher(
                QDBusConnection::sessionBus().asyncCall(lockedQuery(), kLockedQueryMs), context);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                             [watcher, done, message = job.errorString()] {
                                 watcher->deleteLater();
                                 done({notFoundIn(watcher->reply()), {}, message});
                             });
        });
}

void KeychainSecretStore::writeLater(const QString &service, const QString &account,
                                     const QByteArray &data, QObject *context,
                                     std::function<void(Status)> done) {
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setBinaryData(data);
    startLater<QKeychain::WritePasswordJob>(
        job, account, context, [this, done = std::move(done)](QKeychain::WritePasswordJob &j) {
            done(settled(statusOf(j.error()), *this));
        });
}

void KeychainSecretStore::removeLater(const QString &service, const QString &account,
                                      QObject *context, std::function<void(Status)> done) {
    startLater<QKeychain::DeletePasswordJob>(
        new QKeychain::DeletePasswordJob(service), account, context,
        [done = std::move(done)](QKeychain::DeletePasswordJob &job) {
            const Status status = statusOf(job.error());
            done(status == Status::NotFound ? Status::Ok : status);
        });
}

SecretStore::Lookup KeychainSecretStore::read(const QString &service, const QString &account) {
    QKeychain::ReadPasswordJob job(service);
    run(job, account);
    Status status = settled(statusOf(job.error()), *this);
    if (status == Status::NotFound)
        status = notFoundIn(
            QDBusConnection::sessionBus().call(lockedQuery(), QDBus::Block, kLockedQueryMs));
    return {status, status == Status::Ok ? job.binaryData() : QByteArray(), job.errorString()};
}

SecretStore::Status KeychainSecretStore::write(const QString &service, const QString &account,
                                               const QByteArray &data) {
    QKeychain::WritePasswordJob job(service);
    job.setBinaryData(data);
    run(job, account);
    return settled(statusOf(job.error()), *this);
}

SecretStore::Status KeychainSecretStore::remove(const QString &service, const QString &account) {
    QKeychain::DeletePasswordJob job(service);
    run(job, account);
    const Status status = statusOf(job.error());
    return status == Status::NotFound ? Status::Ok : status;
}

} // namespace platform
