/*
 * Gives every store a default form of the later calls: the waiting call runs first, on the
 * caller's thread, and its answer is then queued to the thread of `context`.
 */
#include "Platform/SecretStore.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace platform {

namespace {

// With `context` as receiver, Qt drops the queued call if that object is destroyed first.
template <class Answer>
void post(QObject *context, std::function<void(Answer)> done, Answer answer) {
    QMetaObject::invokeMethod(
        context, [done = std::move(done), answer = std::move(answer)] { done(answer); },
        Qt::QueuedConnection);
}

} // namespace

void SecretStore::readLater(const QString &service, const QString &account, QObject *context,
                            std::function<void(Lookup)> done) {
    // The virtual read finishes before post is entered, so failures arrive through `done` too.
    post(context, std::move(done), read(service, account));
}

void SecretStore::writeLater(const QString &service, const QString &account,
                             const QByteArray &data, QObject *context,
                             std::function<void(Status)> done) {
    post(context, std::move(done), write(service, account, data));
}

void SecretStore::removeLater(const QString &service, const QString &account, QObject *context,
                              std::function<void(Status)> done) {
    post(context, std::move(done), remove(service, account));
}

} // namespace platform
