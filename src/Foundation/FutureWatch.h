#pragma once
// Waiting for a future of a Result without blocking: `then` runs on the context's thread once the
// future has finished, not at all when the context is gone by then. A future that ended cancelled
// or without a result reads as `missing`.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <functional>

#include "Foundation/Result.h"

namespace foundation {

template <class T> Result<T> resultOr(const QFuture<Result<T>> &future, const Error &missing) {
    if (future.isCanceled() || future.resultCount() == 0)
        return tl::unexpected(missing);
    return future.result();
}

template <class T>
void whenFinished(const QFuture<Result<T>> &future, QObject *context, Error missing,
                  std::function<void(Result<T>)> then) {
    auto *watcher = new QFutureWatcher<Result<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, missing = std::move(missing), then = std::move(then)] {
                         watcher->deleteLater();
                         then(resultOr(watcher->future(), missing));
                     });
    watcher->setFuture(future);
}

} // namespace foundation
