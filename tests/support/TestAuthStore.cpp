/*
 * Runs the sign-in calls as futures over one shared set of state: configuration, busy count and
 * messages. A call first adds its line to `calls`, then hands its work to wrap(), which refuses it
 * without a configuration, and otherwise counts it as busy and turns a failure into an error
 * message. Email, password and deletion work goes on to the transport; Apple, Google and passkey
 * work goes to ceremony(), which takes the next queued answer. Refreshing the methods bypasses
 * wrap(), so it touches neither the busy count nor the error.
 */
#include "support/TestAuthStore.h"

#include "HQXAuthKit/AuthFutureWatch.h"

#include <QPromise>

namespace testsupport {

using hqxauthkit::AuthFuture;
using hqxauthkit::AuthPayload;
using hqxauthkit::HQXAuthError;
using hqxauthkit::HQXAuthSession;

// `defaults` is kept as a plain pointer: the caller owns it and must keep it alive while the
// passkey prompt flags are in use.
TestAuthStore::TestAuthStore(std::shared_ptr<hqxauthkit::AuthTransport> transport,
                             QSettings *defaults, QObject *parent)
    : AuthSheetStore(parent), transport_(std::move(transport)), defaults_(defaults) {}

// Signals even if the new configuration equals the old one, unlike the two message setters.
void TestAuthStore::setConfiguration(
    std::optional<hqxauthkit::HQXAuthConfiguration> configuration) {
    configuration_ = std::move(configuration);
    emit configurationChanged();
}

// An equal message returns early. wrap() clears the error at every start, so without this a call
// with no error showing would still send a signal.
void TestAuthStore::setErrorMessage(std::optional<QString> message) {
    if (error_ == message)
        return;
    error_ = std::move(message);
    emit errorMessageChanged();
}

void TestAuthStore::setInfoMessage(std::optional<QString> message) {
    if (info_ == message)
        return;
    info_ = std::move(message);
    emit infoMessageChanged();
}

void TestAuthStore::setMethodsSummary(std::optional<hqxauthkit::HQXAuthMethodsSummary> summary) {
    summary_ = std::move(summary);
    emit methodsSummaryChanged();
}

// Takes the new count and signals only when the store turns busy or idle: 0 to 1 and 1 to 0
// signal, while 1 to 2 and 2 to 1 do not.
void TestAuthStore::setBusy(int busy) {
    const bool was = isBusy();
    busy_ = busy;
    if (was != isBusy())
        emit busyChanged();
}

// Runs `call` at once and passes its result on through a future of its own, so that the store's
// state is brought up to date before the caller sees the result.
template <class T> AuthFuture<T> TestAuthStore::wrap(std::function<AuthFuture<T>()> call) {
    // Leaves before anything changes: `call` does not run, the busy count stays, and an earlier
    // error message remains.
    if (!configuration_)
        return hqxauthkit::notConfigured<T>();
    // Raised before `call` runs, so the store is already busy while the work starts.
    setBusy(busy_ + 1);
    setErrorMessage(std::nullopt);
    // A QPromise can be moved but not copied, so the callback holds it through a shared pointer,
    // which also keeps it alive after this method returns.
    auto promise = std::make_shared<QPromise<foundation::Result<T>>>();
    promise->start();
    hqxauthkit::whenFinished<T>(call(), this, [this, promise](foundation::Result<T> result) {
        if (!result) {
            // An error that is not the kit's own shows its raw text. The kit's "cancelled" shows
            // nothing, so the message stays cleared, though the caller still gets the failure.
            const auto kit = HQXAuthError::of(result.error());
            if (!kit)
                setErrorMessage(QString::fromStdString(result.error().text));
            else if (kit->code != QLatin1String("cancelled"))
                setErrorMessage(kit->errorDescription());
        }
        // Comes before the promise is finished, so whoever waits on the future finds the error set
        // and this call no longer counted as busy.
        setBusy(busy_ - 1);
        promise->addResult(std::move(result));
        promise->finish();
    });
    return promise->future();
}

// Takes one answer from the front of the queue and returns it as a finished future; without one,
// the user seems to have cancelled.
AuthFuture<HQXAuthSession> TestAuthStore::ceremony() {
    SessionResult next = tl::unexpected(HQXAuthError::cancelled().toError());
    if (!ceremonies.empty()) {
        next = std::move(ceremonies.front());
        ceremonies.pop_front();
    }
    return hqxauthkit::readyFuture<HQXAuthSession>(std::move(next));
}

// The line is added before the configuration is checked, so a refused call is logged too, but it
// takes no answer from the queue. Without a link the line is "apple -".
AuthFuture<HQXAuthSession> TestAuthStore::signInWithApple(const hqxauthkit::Token &link) {
    calls << QStringLiteral("apple ") + link.value_or(QStringLiteral("-"));
    return wrap<HQXAuthSession>([this] { return ceremony(); });
}

AuthFuture<HQXAuthSession> TestAuthStore::signInWithGoogle(const hqxauthkit::Token &link) {
    calls << QStringLiteral("google ") + link.value_or(QStringLiteral("-"));
    return wrap<HQXAuthSession>([this] { return ceremony(); });
}

// The label is neither logged nor used.
AuthFuture<HQXAuthSession> TestAuthStore::createPasskeyAccount(const std::optional<QString> &) {
    calls << QStringLiteral("createPasskey");
    return wrap<HQXAuthSession>([this] { return ceremony(); });
}

AuthFuture<HQXAuthSession>
TestAuthStore::enrollPasskeyForSignedInUser(const hqxauthkit::HQXAuthUser &user,
                                            const QString &token, const std::optional<QString> &) {
    calls << QStringLiteral("enroll %1 %2").arg(user.id, token);
    return wrap<HQXAuthSession>([this, id = user.id] {
        // The future from ceremony() is already finished, so reading its result does not wait. The
        // prompted flag is set only on success, so a cancelled enrolment leaves the offer open.
        auto answer = ceremony();
        if (answer.result())
            defaults_->setValue(promptedKey(id), true);
        return answer;
    });
}

AuthFuture<HQXAuthSession> TestAuthStore::signInWithExistingPasskey() {
    calls << QStringLiteral("existingPasskey");
    return wrap<HQXAuthSession>([this] { return ceremony(); });
}

AuthFuture<void> TestAuthStore::sendEmailOTP(const QString &email) {
    // Reading `configuration_` without a check is fine in these callables, because wrap() does not
    // run them when it is empty.
    calls << QStringLiteral("sendOTP ") + email;
    return wrap<void>(
        [this, email] { return transport_->sendEmailOTP(configuration_->baseURL(), email); });
}

AuthFuture<HQXAuthSession> TestAuthStore::verifyEmailOTP(const QString &email, const QString &code,
                                                         const hqxauthkit::Token &link) {
    // The arguments are filled in together in one pass, so a "%1" inside an email or code is not
    // replaced again.
    calls << QStringLiteral("verify %1 %2 %3").arg(email, code, link.value_or("-"));
    return wrap<HQXAuthSession>([this, email, code, link] {
        AuthPayload payload{{"email", email.toStdString()},
                            {"code", code.toStdString()},
                            {"platform", configuration_->platform().toStdString()},
                            {"consent", configuration_->consentVersion().toStdString()}};
        return transport_->verifyEmailOTP(configuration_->baseURL(), payload, link);
    });
}

AuthFuture<HQXAuthSession> TestAuthStore::loginWithPassword(const QString &email,
                                                            const QString &password) {
    calls << QStringLiteral("login %1 [%2]").arg(email, password);
    return wrap<HQXAuthSession>([this, email, password] {
        AuthPayload payload{{"email", email.toStdString()}, {"password", password.toStdString()}};
        return transport_->loginPassword(configuration_->baseURL(), payload);
    });
}

AuthFuture<HQXAuthSession> TestAuthStore::registerWithPassword(const QString &email,
                                                               const QString &password) {
    calls << QStringLiteral("register %1 [%2]").arg(email, password);
    return wrap<HQXAuthSession>([this, email, password] {
        AuthPayload payload{{"email", email.toStdString()},
                            {"password", password.toStdString()},
                            {"consent", configuration_->consentVersion().toStdString()},
                            {"platform", configuration_->platform().toStdString()}};
        return transport_->registerPassword(configuration_->baseURL(), payload);
    });
}

AuthFuture<void> TestAuthStore::sendResetCode(const QString &email) {
    calls << QStringLiteral("sendReset ") + email;
    return wrap<void>(
        [this, email] { return transport_->sendResetCode(configuration_->baseURL(), email); });
}

AuthFuture<HQXAuthSession> TestAuthStore::resetPassword(const QString &email, const QString &code,
                                                        const QString &password) {
    calls << QStringLiteral("reset %1 %2 [%3]").arg(email, code, password);
    return wrap<HQXAuthSession>([this, email, code, password] {
        AuthPayload payload{{"email", email.toStdString()},
                            {"code", code.toStdString()},
                            {"password", password.toStdString()}};
        return transport_->resetPassword(configuration_->baseURL(), payload);
    });
}

AuthFuture<void> TestAuthStore::sendDeleteOTP(const QString &token) {
    calls << QStringLiteral("sendDelete ") + token;
    return wrap<void>(
        [this, token] { return transport_->sendDeleteOTP(configuration_->baseURL(), token); });
}

AuthFuture<void> TestAuthStore::deleteAccount(const QString &token,
                                              const std::optional<QString> &password,
                                              const std::optional<QString> &code,
                                              bool confirmAnonymous) {
    // A missing part is logged as "-", so the places stay fixed: token "t" with only the code
    // 123456 gives "delete t - 123456 -".
    calls << QStringLiteral("delete %1 %2 %3 %4")
                 .arg(token, password.value_or("-"), code.value_or("-"),
                      confirmAnonymous ? "anonymous" : "-");
    return wrap<void>([=, this] {
        // Only what the caller gave gets a key, so the service can tell a missing password from an
        // empty one.
        AuthPayload payload;
        if (password)
            payload["password"] = password->toStdString();
        if (code)
            payload["code"] = code->toStdString();
        if (confirmAnonymous)
            payload["confirm_anonymous"] = true;
        return transport_->deleteAccount(configuration_->baseURL(), payload, token);
    });
}

// The future carries no result and finishes on success, failure or a missing configuration alike;
// callers read the outcome from methodsSummary().
QFuture<void> TestAuthStore::refreshMethods(const QString &token) {
    calls << QStringLiteral("refreshMethods ") + token;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    if (!configuration_) {
        promise->finish();
        return promise->future();
    }
    hqxauthkit::whenFinished<hqxauthkit::HQXAuthMethodsSummary>(
        transport_->fetchMethods(configuration_->baseURL(), token), this,
        [this, promise](foundation::Result<hqxauthkit::HQXAuthMethodsSummary> summary) {
            // A failed fetch keeps the earlier summary. The new one is set before the promise
            // finishes, so it is in place for whoever waits.
            if (summary)
                setMethodsSummary(*summary);
            promise->finish();
        });
    return promise->future();
}

// A user without a stored flag reads as false, so the offer is made until enrolling or skipping
// sets it.
bool TestAuthStore::shouldOfferPasskeySave(const HQXAuthSession &session) const {
    if (!configuration_ || !configuration_->offerPasskeyAfterLogin())
        return false;
    return !defaults_->value(promptedKey(session.user.id)).toBool();
}

// Writes the same key as a successful enrolment, so either one ends the offer for this user.
void TestAuthStore::markPasskeyPromptSkipped(const QString &userId) {
    defaults_->setValue(promptedKey(userId), true);
}

} // namespace testsupport
