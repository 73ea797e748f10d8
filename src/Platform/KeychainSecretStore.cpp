#include "Platform/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace platform {

namespace {

SecretStore::Status statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStore::Status::Unavailable;
    default:
        return SecretStore::Status::Failed;
    }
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
    job.start();
    QEventLoop loop;
    while (!finished)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

SecretStore::Lookup KeychainSecretStore::read(const QString &service, const QString &account) {
    QKeychain::ReadPasswordJob job(service);
    run(job, account);
    const Status status = statusOf(job.error());
    return {status, status == Status::Ok ? job.binaryData() : QByteArray(), job.errorString()};
}

SecretStore::Status KeychainSecretStore::write(const QString &service, const QString &account,
                                               const QByteArray &data) {
    QKeychain::WritePasswordJob job(service);
    job.setBinaryData(data);
    run(job, account);
    return statusOf(job.error());
}

SecretStore::Status KeychainSecretStore::remove(const QString &service, const QString &account) {
    QKeychain::DeletePasswordJob job(service);
    run(job, account);
    const Status status = statusOf(job.error());
    return status == Status::NotFound ? Status::Ok : status;
}

} // namespace platform
