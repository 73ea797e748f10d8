// Waiting for an account future without blocking: the callback runs on the context's thread
// once the future has finished. A future that ended cancelled, or without a result, reads as a
// request that got no reply.
#pragma once

#include "Foundation/FutureWatch.h"
#include "KQProgress/APIError.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <functional>

namespace kqprogress {

template <class T> foundation::Result<T> resultOf(const QFuture<foundation::Result<T>> &future) {
    return foundation::resultOr(future, APIError::network().toError());
}

template <class T>
void whenFinished(const QFuture<foundation::Result<T>> &future, QObject *context,
                  std::function<void(foundation::Result<T>)> then) {
    foundation::whenFinished(future, context, APIError::network().toError(), std::move(then));
}

// The same, moving the result out of the future instead of copying it: for a future that no one
// else reads, with a large result.
template <class T>
void whenFinishedTaking(const QFuture<foundation::Result<T>> &future, QObject *context,
                        std::function<void(foundation::Result<T>)> then) {
    auto *watcher = new QFutureWatcher<foundation::Result<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, then = std::move(then)] {
                         watcher->deleteLater();
                         QFuture<foundation::Result<T>> done = watcher->future();
                         if (done.isCanceled() || done.resultCount() == 0)
                             return then(tl::unexpected(APIError::network().toError()));
                         then(done.takeResult());
                     });
    watcher->setFuture(future);
}

// Runs `then` when `future` is cancelled.
inline void whenCancelled(const QFuture<void> &future, QObject *context,
                          std::function<void()> then) {
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, std::move(then));
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
}

} // namespace kqprogress
