// Kit futures run one after another: a step starts when the one before it succeeded, and the
// first failure ends the chain with that error.
#pragma once

#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/AuthTransport.h"

#include <QPromise>

#include <memory>
#include <type_traits>
#include <utility>

namespace hqxauthkit {

template <class T> using AuthPromise = std::shared_ptr<QPromise<foundation::Result<T>>>;

template <class T> AuthPromise<T> startedPromise() {
    auto promise = std::make_shared<QPromise<foundation::Result<T>>>();
    promise->start();
    return promise;
}

template <class T>
void settle(QPromise<foundation::Result<T>> &promise, foundation::Result<T> value) {
    promise.addResult(std::move(value));
    promise.finish();
}

// Once `first` has finished on the context's thread: its failure as the result, or the result
// of `next` called with its value (with nothing for a future of void). When the context is gone
// before the chain ends, the returned future ends cancelled.
template <class B, class A, class Next>
AuthFuture<B> andThen(const AuthFuture<A> &first, QObject *context, Next next) {
    auto promise = startedPromise<B>();
    AuthFuture<B> out = promise->future();
    whenFinished<A>(first, context, [promise, context, next](foundation::Result<A> result) {
        if (!result) {
            settle<B>(*promise, tl::unexpected(std::move(result.error())));
            return;
        }
        AuthFuture<B> second;
        if constexpr (std::is_void_v<A>)
            second = next();
        else
            second = next(std::move(*result));
        whenFinished<B>(second, context, [promise](foundation::Result<B> last) {
            settle<B>(*promise, std::move(last));
        });
    });
    return out;
}

} // namespace hqxauthkit
