// Waiting for a kit future without blocking, and futures that are already done.
#pragma once

#include "Foundation/FutureWatch.h"
#include "HQXAuthKit/HQXAuthError.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <functional>

namespace hqxauthkit {

// A future that ended cancelled or without a result reads as a cancellation.
template <class T> foundation::Result<T> resultOf(const QFuture<foundation::Result<T>> &future) {
    return foundation::resultOr(future, HQXAuthError::cancelled().toError());
}

// `then` runs on the context's thread once `future` has finished; not at all when the context
// is gone by then.
template <class T>
void whenFinished(const QFuture<foundation::Result<T>> &future, QObject *context,
                  std::function<void(foundation::Result<T>)> then) {
    foundation::whenFinished(future, context, HQXAuthError::cancelled().toError(), std::move(then));
}

template <class T> QFuture<foundation::Result<T>> readyFuture(foundation::Result<T> value) {
    QPromise<foundation::Result<T>> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

// The failure of an operation asked of a store that has no configuration.
template <class T> QFuture<foundation::Result<T>> notConfigured() {
    return readyFuture<T>(
        tl::unexpected(HQXAuthError{0, QStringLiteral("not_configured")}.toError()));
}

// The kit code of a failed result; empty for another kind of error.
template <class T> QString failureCode(const foundation::Result<T> &result) {
    if (result)
        return {};
    const auto kit = HQXAuthError::of(result.error());
    return kit ? kit->code : QString();
}

} // namespace hqxauthkit
