// Kit futures run one after another: a step starts when the one before it succeeded, and the
// first failure ends the chain with that error.
#pragma once

#include "HQXAuthKit/AuthFutureWatch.h"
#include "HQXAuthKit/AuthTransport.h"
#include "HQXAuthKit/HTTPAuthSupport.h"

#include <type_traits>
#include <utility>

namespace hqxauthkit {

// Once `first` has finished on the context's thread: its failure as the result, or the result
// of `next` called with its value (with nothing for a future of void). When the context is gone
// before the chain ends, the returned future ends cancelled.
template <class B, class A, class Next>
AuthFuture<B> andThen(const AuthFuture<A> &first, QObject *context, Next next) {
    auto [out, finish] = httpauth::promised<B>();
    whenFinished<A>(first, context, [finish = finish, context, next](foundation::Result<A> result) {
        if (!result) {
            finish(tl::unexpected(std::move(result.error())));
            return;
        }
        AuthFuture<B> second;
        if constexpr (std::is_void_v<A>)
            second = next();
        else
            second = next(std::move(*result));
        whenFinished<B>(second, context, finish);
    });
    return out;
}

} // namespace hqxauthkit
