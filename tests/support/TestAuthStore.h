// A sign-in store for the sheet's tests: the busy wrapper of the kit's store over a real
// transport (the local sign-in service), with the Apple, Google and passkey ceremonies answered
// from a queue the test fills, and the prompted flags in a QSettings.
#pragma once

#include "HQXAuthKit/AuthSheetStore.h"

#include <QSettings>
#include <QStringList>

#include <deque>
#include <memory>

namespace testsupport {

// Serves two sides at once: the overrides answer the sheet, while the queue, the call log and the
// availability setters let a test steer and check it.
class TestAuthStore final : public hqxauthkit::AuthSheetStore {
    Q_OBJECT

public:
    using SessionResult = foundation::Result<hqxauthkit::HQXAuthSession>;

    // Shares ownership of the transport but not of `defaults`, which the caller keeps alive.
    TestAuthStore(std::shared_ptr<hqxauthkit::AuthTransport> transport, QSettings *defaults,
                  QObject *parent = nullptr);

    // Until this is called with a value, the sign-in calls answer "not configured" and no passkey
    // save is offered.
    void setConfiguration(std::optional<hqxauthkit::HQXAuthConfiguration> configuration);
    // Sends no signal, as is the case for Apple below, so set it before the sheet reads it.
    void setPasskeysAvailable(bool available) { passkeys_ = available; }
    void setAppleAvailable(bool available) { apple_ = available; }
    // Answers of the next ceremonies (Apple, Google, passkey), first queued first; an empty
    // queue answers "cancelled".
    std::deque<SessionResult> ceremonies;
    // What each call was asked, in order ("enroll u1 tok", "verify a@b.co 123456 -", ...).
    QStringList calls;

    // Rests on a count, not a flag: with two calls running, the store stays busy until both have
    // ended.
    bool isBusy() const override { return busy_ > 0; }
    const std::optional<QString> &errorMessage() const override { return error_; }
    void setErrorMessage(std::optional<QString> message) override;
    const std::optional<QString> &infoMessage() const override { return info_; }
    void setInfoMessage(std::optional<QString> message) override;
    // Points into the store's own optional, so do not keep it across setConfiguration(), which may
    // empty that optional.
    const hqxauthkit::HQXAuthConfiguration *configuration() const override {
        return configuration_ ? &*configuration_ : nullptr;
    }
    const std::optional<hqxauthkit::HQXAuthMethodsSummary> &methodsSummary() const override {
        return summary_;
    }
    // Called by tests, and by refreshMethods() when a fetch succeeds; it signals each time, even
    // for an equal summary.
    void setMethodsSummary(std::optional<hqxauthkit::HQXAuthMethodsSummary> summary);
    bool appleAvailable() const override { return apple_; }
    bool passkeysAvailable() const override { return passkeys_; }

    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession>
    signInWithApple(const hqxauthkit::Token &link) override;
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession>
    signInWithGoogle(const hqxauthkit::Token &link) override;
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession>
    createPasskeyAccount(const std::optional<QString> &label) override;
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession>
    enrollPasskeyForSignedInUser(const hqxauthkit::HQXAuthUser &user, const QString &token,
                                 const std::optional<QString> &label) override;
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession> signInWithExistingPasskey() override;
    hqxauthkit::AuthFuture<void> sendEmailOTP(const QString &email) override;
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession>
    verifyEmailOTP(const QString &email, const QString &code,
                   const hqxauthkit::Token &link) override;
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession>
    loginWithPassword(const QString &email, const QString &password) override;
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession>
    registerWithPassword(const QString &email, const QString &password) override;
    hqxauthkit::AuthFuture<void> sendResetCode(const QString &email) override;
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession>
    resetPassword(const QString &email, const QString &code, const QString &password) override;
    hqxauthkit::AuthFuture<void> sendDeleteOTP(const QString &token) override;
    hqxauthkit::AuthFuture<void> deleteAccount(const QString &token,
                                               const std::optional<QString> &password,
                                               const std::optional<QString> &code,
                                               bool confirmAnonymous) override;
    // Does not make the store busy or report an error; a failure just leaves the summary as it
    // was.
    QFuture<void> refreshMethods(const QString &token) override;
    bool shouldOfferPasskeySave(const hqxauthkit::HQXAuthSession &session) const override;
    void markPasskeyPromptSkipped(const QString &userId) override;

    // One key per user: "u1" gives "hqx.auth.passkey_prompted.u1". It is public and static, so a
    // test can set or read the flag the store uses.
    static QString promptedKey(const QString &userId) {
        return QStringLiteral("hqx.auth.passkey_prompted.") + userId;
    }

private:
    // Defined in the .cpp file, so it can be used only there; a call from another source file
    // would not link.
    template <class T>
    hqxauthkit::AuthFuture<T> wrap(std::function<hqxauthkit::AuthFuture<T>()> call);
    // Each run uses up one entry of `ceremonies`, so tests must queue answers in the order of the
    // calls.
    hqxauthkit::AuthFuture<hqxauthkit::HQXAuthSession> ceremony();
    // Takes the new count, not a yes or no; wrap() passes the old count plus or minus one.
    void setBusy(int busy);

    std::shared_ptr<hqxauthkit::AuthTransport> transport_;
    QSettings *defaults_;
    // Read when a wrapped call starts, so a change applies from the next call on.
    std::optional<hqxauthkit::HQXAuthConfiguration> configuration_;
    std::optional<hqxauthkit::HQXAuthMethodsSummary> summary_;
    std::optional<QString> error_;
    std::optional<QString> info_;
    // Wrapped calls still running; each start must be matched by one end, or the store stays busy.
    int busy_ = 0;
    bool passkeys_ = false;
    bool apple_ = false;
};

} // namespace testsupport
