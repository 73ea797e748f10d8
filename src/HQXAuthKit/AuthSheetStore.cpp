/*
 * Stands in for a real store so that the sheet can run without a configuration. The message
 * setters work in full, storing the text and signalling a change, while the sign-in, code and
 * account operations ignore their arguments and hand back `notConfigured` for their value type.
 * Refreshing the methods is the exception: it completes normally and loads nothing.
 */
#include "HQXAuthKit/AuthSheetStore.h"

#include "HQXAuthKit/AuthFutureWatch.h"

namespace hqxauthkit {

void UnconfiguredAuthStore::setErrorMessage(std::optional<QString> message) {
    // Equal values stop here, so setting the same text twice signals once. None and an empty
    // string are different values, and moving between them does signal.
    if (error_ == message)
        return;
    // Stored before the signal, so a slot that reads `errorMessage` already sees the new value.
    error_ = std::move(message);
    emit errorMessageChanged();
}

// Follows the same order as `setErrorMessage`, but keeps its own value and signal: changing one
// message leaves the other in place.
void UnconfiguredAuthStore::setInfoMessage(std::optional<QString> message) {
    if (info_ == message)
        return;
    info_ = std::move(message);
    emit infoMessageChanged();
}

AuthFuture<HQXAuthSession> UnconfiguredAuthStore::signInWithApple(const Token &) {
    return notConfigured<HQXAuthSession>();
}
AuthFuture<HQXAuthSession> UnconfiguredAuthStore::signInWithGoogle(const Token &) {
    return notConfigured<HQXAuthSession>();
}
AuthFuture<HQXAuthSession>
UnconfiguredAuthStore::createPasskeyAccount(const std::optional<QString> &) {
    return notConfigured<HQXAuthSession>();
}
AuthFuture<HQXAuthSession>
UnconfiguredAuthStore::enrollPasskeyForSignedInUser(const HQXAuthUser &, const QString &,
                                                    const std::optional<QString> &) {
    return notConfigured<HQXAuthSession>();
}
AuthFuture<HQXAuthSession> UnconfiguredAuthStore::signInWithExistingPasskey() {
    return notConfigured<HQXAuthSession>();
}
// With no value to deliver, the outcome lies only in the Result inside the future; a finished
// future alone does not mean that a code was sent.
AuthFuture<void> UnconfiguredAuthStore::sendEmailOTP(const QString &) {
    return notConfigured<void>();
}
AuthFuture<HQXAuthSession> UnconfiguredAuthStore::verifyEmailOTP(const QString &, const QString &,
                                                                 const Token &) {
    return notConfigured<HQXAuthSession>();
}
AuthFuture<HQXAuthSession> UnconfiguredAuthStore::loginWithPassword(const QString &,
                                                                    const QString &) {
    return notConfigured<HQXAuthSession>();
}
AuthFuture<HQXAuthSession> UnconfiguredAuthStore::registerWithPassword(const QString &,
                                                                       const QString &) {
    return notConfigured<HQXAuthSession>();
}
AuthFuture<void> UnconfiguredAuthStore::sendResetCode(const QString &) {
    return notConfigured<void>();
}
AuthFuture<HQXAuthSession> UnconfiguredAuthStore::resetPassword(const QString &, const QString &,
                                                                const QString &) {
    return notConfigured<HQXAuthSession>();
}
AuthFuture<void> UnconfiguredAuthStore::sendDeleteOTP(const QString &) {
    return notConfigured<void>();
}
AuthFuture<void> UnconfiguredAuthStore::deleteAccount(const QString &,
                                                      const std::optional<QString> &,
                                                      const std::optional<QString> &, bool) {
    return notConfigured<void>();
}
// The return type is a plain QFuture with no Result, so it has no place for the "not_configured"
// error. The summary stays empty and `methodsSummaryChanged` is not emitted.
QFuture<void> UnconfiguredAuthStore::refreshMethods(const QString &) {
    QPromise<void> promise;
    promise.start();
    // Must come before the promise goes out of scope: a QPromise destroyed unfinished cancels its
    // future, and ordinary `then` continuations would not run. The returned future shares the
    // finished state and outlives the promise.
    promise.finish();
    return promise.future();
}

} // namespace hqxauthkit
