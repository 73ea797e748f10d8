// Waiting for a kit future without blocking, and futures that are already done.
#pragma once

#include "HQXAuthKit/HQXAuthError.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <functional>

namespace hqxauthkit {

// A future that ended cancelled or without a result reads as a cancellation.
template <class T> foundation::Result<T> resultOf(const QFuture<foundation::Result<T>> &future) {
    if (future.isCanceled() || future.resultCount() == 0)
        return tl::unexpected(HQXAuthError::cancelled().toError());
    return future.result();
}

// `then` runs on the context's thread once `future` has finished; not at all when the context
// is gone by then.
template <class T>
void whenFinished(const QFuture<foundation::Result<T>> &future, QObject *context,
                  std::function<void(foundation::Result<T>)> then) {
    auto *watcher = new QFutureWatcher<foundation::Result<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, then = std::move(then)] {
                         watcher->deleteLater();
                         then(resultOf(watcher->future()));
                     });
    watcher->setFuture(future);
}

template <class T> QFuture<foundation::Result<T>> readyFuture(foundation::Result<T> value) {
    QPromise<foundation::Result<T>> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// The kit code of a failed result; empty for another kind of error.
template <class T> QString failureCode(const foundation::Result<T> &result) {
    if (result)
        return {};
    const auto kit = HQXAuthError::of(result.error());
    return kit ? kit->code : QString();
}

} // namespace hqxauthkit
