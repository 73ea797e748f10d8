/*
 * Each ceremony notes its arguments in calls, then hands its own queue to answer(), which pairs
 * the next entry with a fresh promise. The promise is settled on the spot or parked in held_ for
 * release(), and the caller gets the future either way.
 */
#include "support/FakeAuthCoordinator.h"

#include "HQXAuthKit/HQXAuthError.h"

#include <QPromise>

#include <memory>

namespace testsupport {

using namespace hqxauthkit;

template <class T> AuthFuture<T> FakeAuthCoordinator::answer(Answers<T> &queue) {
    // The answer is chosen when the ceremony is asked for, so entries queued while it is held
    // don't affect it.
    foundation::Result<T> next = tl::unexpected(HQXAuthError::cancelled().toError());
    if (!queue.empty()) {
        next = std::move(queue.front());
        queue.pop_front();
    }
    // Shared because std::function needs a copyable callable and QPromise can only be moved.
    auto promise = std::make_shared<QPromise<foundation::Result<T>>>();
    promise->start();
    auto settle = [promise, next = std::move(next)] {
        promise->addResult(next);
        promise->finish();
    };
    if (hold)
        held_.push_back(settle);
    else
        settle();
    // Without hold this future is already finished, so callers must cope with an immediate answer.
    return promise->future();
}

void FakeAuthCoordinator::release() {
    while (!held_.empty()) {
        // Taken off the queue before it runs, so that a continuation may start another ceremony;
        // if that one is held too, this loop answers it as well.
        auto settle = std::move(held_.front());
        held_.pop_front();
        settle();
    }
}

AuthFuture<AppleAuthorizationPayload> FakeAuthCoordinator::performAppleSignIn() {
    calls << QStringLiteral("apple");
    return answer(appleAnswers);
}

AuthFuture<GoogleAuthorizationPayload>
FakeAuthCoordinator::performGoogleSignIn(const QString &clientID, const QString &redirectURI,
                                         const QString &callbackScheme) {
    calls << QStringLiteral("google %1 %2 %3").arg(clientID, redirectURI, callbackScheme);
    return answer(googleAnswers);
}

AuthFuture<PasskeyRegistrationPayload>
FakeAuthCoordinator::registerPasskey(const QString &rpId, const QString &challengeB64U,
                                     const QByteArray &userID, const QString &userName) {
    calls << QStringLiteral("register %1 %2 %3").arg(rpId, challengeB64U, userName);
    userIDs.push_back(userID);
    return answer(registrationAnswers);
}

AuthFuture<std::optional<PasskeyAssertionPayload>>
FakeAuthCoordinator::authenticatePasskey(const QString &rpId, const QString &challengeB64U,
                                         bool preferImmediate) {
    calls << QStringLiteral("authenticate %1 %2 %3")
                 .arg(rpId, challengeB64U,
                      preferImmediate ? QStringLiteral("immediate") : QStringLiteral("-"));
    return answer(assertionAnswers);
}

} // namespace testsupport
