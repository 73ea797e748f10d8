// The store's flow skeleton and busy wrapper, shared by its flow files.
#pragma once

#include "HQXAuthKit/AuthFutureChain.h"
#include "HQXAuthKit/HQXAuthStore.h"

namespace hqxauthkit {

template <class T> AuthFuture<T> HQXAuthStore::runBusy(std::function<AuthFuture<T>()> body) {
    raiseBusy();
    setErrorMessage(std::nullopt);
    auto [out, finish] = httpauth::promised<T>();
    // The message is set and the count lowered before finish, so whoever continues from the
    // returned future sees both in their final state.
    whenFinished<T>(body(), this, [this, finish = finish](foundation::Result<T> result) {
        if (!result && !isCancellation(result.error()))
            setErrorMessage(messageOf(result.error()));
        lowerBusy();
        finish(std::move(result));
    });
    return out;
}

template <class T>
AuthFuture<T> HQXAuthStore::flow(std::function<AuthFuture<T>(const HQXAuthConfiguration &)> body) {
    // Returns ahead of runBusy, so neither the busy count nor the error message changes.
    if (!configuration_)
        return notConfigured<T>();
    // The configuration is copied, so a configure call during the flow cannot change it.
    return runBusy<T>([body, configuration = *configuration_] { return body(configuration); });
}

} // namespace hqxauthkit
