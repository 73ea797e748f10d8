#include "Platform/SecretStore.h"

#include "Platform/SecretServiceWaits.h"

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

void KeychainSecretStore::readLater(const QString &service, const QString &account,
                                    QObject *context, std::function<void(Lookup)> done) {
    startLater<QKeychain::ReadPasswordJob>(
        new QKeychain::ReadPasswordJob(service), account, context,
        [done = std::move(done)](QKeychain::ReadPasswordJob &job) {
            const Status status = statusOf(job.error());
            done({status, status == Status::Ok ? job.binaryData() : QByteArray(),
                  job.errorString()});
        });
}

void KeychainSecretStore::writeLater(const QString &service, const QString &account,
                                     const QByteArray &data, QObject *context,
                                     std::function<void(Status)> done) {
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setBinaryData(data);
    startLater<QKeychain::WritePasswordJob>(
        job, account, context,
        [done = std::move(done)](QKeychain::WritePasswordJob &j) { done(statusOf(j.error())); });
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
