// What the sign-in sheet and the account screens need of the kit's store: its observed busy flag,
// messages, configuration and methods summary, and the operations they start. The kit's store
// implements it; tests hand the sheet any other implementation.
//
// Every operation runs inside the store's busy wrapper: it raises `isBusy`, clears
// `errorMessage`, and on failure sets `errorMessage` to the error's text, except for a
// cancellation ("cancelled"). Without a configuration an operation fails with "not_configured"
// before raising `isBusy` and sets no message. Main thread only.
#pragma once

#include "HQXAuthKit/AuthModels.h"
#include "HQXAuthKit/AuthTransport.h"
#include "HQXAuthKit/HQXAuthConfiguration.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace hqxauthkit {

class AuthSheetStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isBusy() const = 0;
    virtual const std::optional<QString> &errorMessage() const = 0;
    virtual void setErrorMessage(std::optional<QString> message) = 0;
    virtual const std::optional<QString> &infoMessage() const = 0;
    virtual void setInfoMessage(std::optional<QString> message) = 0;
    // None until the host configures the store.
    virtual const HQXAuthConfiguration *configuration() const = 0;
    // None until `refreshMethods` loaded it.
    virtual const std::optional<HQXAuthMethodsSummary> &methodsSummary() const = 0;

    // Whether this platform offers Sign in with Apple and platform passkeys.
    virtual bool appleAvailable() const = 0;
    virtual bool passkeysAvailable() const = 0;

    virtual AuthFuture<HQXAuthSession> signInWithApple(const Token &linkToToken) = 0;
    virtual AuthFuture<HQXAuthSession> signInWithGoogle(const Token &linkToToken) = 0;
    virtual AuthFuture<HQXAuthSession>
    createPasskeyAccount(const std::optional<QString> &label) = 0;
    // Also sets the prompted flag of `user` on success.
    virtual AuthFuture<HQXAuthSession>
    enrollPasskeyForSignedInUser(const HQXAuthUser &user, const QString &token,
                                 const std::optional<QString> &label) = 0;
    virtual AuthFuture<HQXAuthSession> signInWithExistingPasskey() = 0;
    virtual AuthFuture<void> sendEmailOTP(const QString &email) = 0;
    virtual AuthFuture<HQXAuthSession> verifyEmailOTP(const QString &email, const QString &code,
                                                      const Token &linkToToken) = 0;
    virtual AuthFuture<HQXAuthSession> loginWithPassword(const QString &email,
                                                         const QString &password) = 0;
    virtual AuthFuture<HQXAuthSession> registerWithPassword(const QString &email,
                                                            const QString &password) = 0;
    virtual AuthFuture<void> sendResetCode(const QString &email) = 0;
    virtual AuthFuture<HQXAuthSession> resetPassword(const QString &email, const QString &code,
                                                     const QString &password) = 0;
    virtual AuthFuture<void> sendDeleteOTP(const QString &token) = 0;
    virtual AuthFuture<void> deleteAccount(const QString &token,
                                           const std::optional<QString> &password,
                                           const std::optional<QString> &code,
                                           bool confirmAnonymous) = 0;
    virtual QFuture<void> refreshMethods(const QString &token) = 0;

    // False without a configuration or with `offerPasskeyAfterLogin` off; otherwise true exactly
    // when the user's prompted flag is not set.
    virtual bool shouldOfferPasskeySave(const HQXAuthSession &session) const = 0;
    // Sets the user's prompted flag ("hqx.auth.passkey_prompted." + id).
    virtual void markPasskeyPromptSkipped(const QString &userId) = 0;

signals:
    void busyChanged();
    void errorMessageChanged();
    void infoMessageChanged();
    void configurationChanged();
    void methodsSummaryChanged();
};

// The store of a host that configured none: every operation fails with "not_configured" and
// sets no message; Apple and passkeys are unavailable.
class UnconfiguredAuthStore final : public AuthSheetStore {
    Q_OBJECT

public:
    using AuthSheetStore::AuthSheetStore;

    bool isBusy() const override { return false; }
    const std::optional<QString> &errorMessage() const override { return error_; }
    void setErrorMessage(std::optional<QString> message) override;
    const std::optional<QString> &infoMessage() const override { return info_; }
    void setInfoMessage(std::optional<QString> message) override;
    const HQXAuthConfiguration *configuration() const override { return nullptr; }
    const std::optional<HQXAuthMethodsSummary> &methodsSummary() const override { return summary_; }
    bool appleAvailable() const override { return false; }
    bool passkeysAvailable() const override { return false; }

    AuthFuture<HQXAuthSession> signInWithApple(const Token &) override;
    AuthFuture<HQXAuthSession> signInWithGoogle(const Token &) override;
    AuthFuture<HQXAuthSession> createPasskeyAccount(const std::optional<QString> &) override;
    AuthFuture<HQXAuthSession>
    enrollPasskeyForSignedInUser(const HQXAuthUser &, const QString &,
                                 const std::optional<QString> &) override;
    AuthFuture<HQXAuthSession> signInWithExistingPasskey() override;
    AuthFuture<void> sendEmailOTP(const QString &) override;
    AuthFuture<HQXAuthSession> verifyEmailOTP(const QString &, const QString &,
                                              const Token &) override;
    AuthFuture<HQXAuthSession> loginWithPassword(const QString &, const QString &) override;
    AuthFuture<HQXAuthSession> registerWithPassword(const QString &, const QString &) override;
    AuthFuture<void> sendResetCode(const QString &) override;
    AuthFuture<HQXAuthSession> resetPassword(const QString &, const QString &,
                                             const QString &) override;
    AuthFuture<void> sendDeleteOTP(const QString &) override;
    AuthFuture<void> deleteAccount(const QString &, const std::optional<QString> &,
                                   const std::optional<QString> &, bool) override;
    QFuture<void> refreshMethods(const QString &) override;
    bool shouldOfferPasskeySave(const HQXAuthSession &) const override { return false; }
    void markPasskeyPromptSkipped(const QString &) override {}

private:
    std::optional<QString> error_;
    std::optional<QString> info_;
    std::optional<HQXAuthMethodsSummary> summary_;
};

} // namespace hqxauthkit
