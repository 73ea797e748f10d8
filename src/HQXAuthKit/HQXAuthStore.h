// The kit's store: the one place where sign-in flows run. It talks to the sign-in service through
// an AuthTransport and to the platform's Apple, Google and passkey ceremonies through a
// NativeAuthCoordinator, and hands each successful sign-in's session back to its caller. It keeps
// no session, token or user of its own; the only thing it persists is the per-user flag
// "hqx.auth.passkey_prompted." + id in its QSettings.
//
// Flows that the user starts run under the busy wrapper (see AuthSheetStore): `isBusy` holds
// while any of them runs, `errorMessage` is cleared when one starts and set to the error's text
// when one fails with anything but a cancellation. Without a configuration they fail with
// "not_configured" before touching either. A flow reads the configuration that was current when
// it started. When the store is destroyed while a flow waits, the flow's future ends cancelled.
// Main thread only.
#pragma once

#include "HQXAuthKit/AuthSheetStore.h"
#include "HQXAuthKit/NativeAuthCoordinator.h"

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace hqxauthkit {

class HQXAuthStore final : public AuthSheetStore {
    Q_OBJECT

public:
    static inline const QString promptedKeyPrefix = QStringLiteral("hqx.auth.passkey_prompted.");

    // A null `coordinator` is the platform's; `defaults` is not owned (null: the application's
    // own QSettings).
    HQXAuthStore(std::shared_ptr<AuthTransport> transport,
                 std::unique_ptr<NativeAuthCoordinator> coordinator, QSettings *defaults,
                 QObject *parent = nullptr);
    ~HQXAuthStore() override;

    // The application's store, made on first use (main thread, after the application object):
    // the HTTP transport over a network session of its own, with Google's token endpoint from
    // the application's settings, the platform's coordinator and the application's QSettings.
    static HQXAuthStore &shared();

    // Replaces the configuration, and the transport when one is given; the kit's language switch
    // follows the configuration's `isEnglish` from now on. Messages, busy flag, methods summary
    // and the automatic passkey attempt are kept.
    void configure(HQXAuthConfiguration configuration,
                   std::shared_ptr<AuthTransport> transport = {});

    bool isBusy() const override { return busy_ > 0; }
    const std::optional<QString> &errorMessage() const override { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message) override;
    const std::optional<QString> &infoMessage() const override { return infoMessage_; }
    void setInfoMessage(std::optional<QString> message) override;
    const HQXAuthConfiguration *configuration() const override {
        return configuration_ ? &*configuration_ : nullptr;
    }
    const std::optional<HQXAuthMethodsSummary> &methodsSummary() const override {
        return methodsSummary_;
    }
    bool didAttemptAutoPasskeyThisLaunch() const { return didAttemptAutoPasskey_; }

    bool appleAvailable() const override;
    bool passkeysAvailable() const override;

    AuthFuture<void> sendEmailOTP(const QString &email) override;
    AuthFuture<HQXAuthSession> verifyEmailOTP(const QString &email, const QString &code,
                                              const Token &linkToToken) override;
    AuthFuture<HQXAuthSession> loginWithPassword(const QString &email,
                                                 const QString &password) override;
    AuthFuture<HQXAuthSession> registerWithPassword(const QString &email,
                                                    const QString &password) override;
    AuthFuture<void> sendResetCode(const QString &email) override;
    // `password` is the new one.
    AuthFuture<HQXAuthSession> resetPassword(const QString &email, const QString &code,
                                             const QString &password) override;

    // With `linkToToken`, attaches the Apple ID or Google account to that signed-in account.
    AuthFuture<HQXAuthSession> signInWithApple(const Token &linkToToken) override;
    // Fails with "google_not_configured", without raising `isBusy` or setting a message, when the
    // configuration has no usable Google client identifier.
    AuthFuture<HQXAuthSession> signInWithGoogle(const Token &linkToToken) override;

    // A new anonymous account with a passkey; the result is the passkey's session. An anonymous
    // account made before a later step failed stays on the service.
    AuthFuture<HQXAuthSession> createPasskeyAccount(const std::optional<QString> &label) override;
    AuthFuture<HQXAuthSession>
    enrollPasskeyForSignedInUser(const HQXAuthUser &user, const QString &token,
                                 const std::optional<QString> &label) override;
    // Raises `isBusy` itself. Fails with "cancelled" whenever it ends without a session; the
    // reason of a real failure is then in `errorMessage`.
    AuthFuture<HQXAuthSession> signInWithExistingPasskey() override;
    // A silent passkey sign-in, tried once per run unless `force`: no busy flag, no message, none
    // on any failure or without `enablePasskeyAutoPrompt`. Never fails.
    AuthFuture<std::optional<HQXAuthSession>> tryAutoPasskeySignIn(bool force);
    bool shouldOfferPasskeySave(const HQXAuthSession &session) const override;
    void markPasskeyPromptSkipped(const QString &userId) override;

    // Loads `methodsSummary`; a failure keeps the previous one and sets no message.
    QFuture<void> refreshMethods(const QString &token) override;
    AuthFuture<void> sendDeleteOTP(const QString &token) override;
    // Sends each proof that is present and not empty; clears `methodsSummary` on success.
    AuthFuture<void> deleteAccount(const QString &token, const std::optional<QString> &password,
                                   const std::optional<QString> &code,
                                   bool confirmAnonymous) override;

private:
    // Fails with "not_configured" without a configuration; otherwise runs `body` with a copy of
    // the configuration under `runBusy`.
    template <class T>
    AuthFuture<T> flow(std::function<AuthFuture<T>(const HQXAuthConfiguration &)> body);
    // Raises `isBusy` and clears `errorMessage`, runs `body`, then lowers `isBusy` again and sets
    // the message of a failure other than a cancellation.
    template <class T> AuthFuture<T> runBusy(std::function<AuthFuture<T>()> body);

    // Registers a platform passkey for the account of `token` and sets its owner's prompt flag.
    AuthFuture<HQXAuthSession> registerPasskey(const HQXAuthConfiguration &configuration,
                                               const QString &token, const HQXAuthUser &user,
                                               const QString &userName, AuthPayload extra,
                                               const std::optional<QString> &label);
    // Never fails: none when it ends without a session.
    AuthFuture<std::optional<HQXAuthSession>> performPasskeySignIn(bool preferImmediate,
                                                                   bool silentOnMissing);

    void raiseBusy();
    void lowerBusy();
    void setMethodsSummary(std::optional<HQXAuthMethodsSummary> summary);
    // The text shown for a failure: the kit's text for its code, else the error's own text.
    static QString messageOf(const foundation::Error &error);
    static bool isCancellation(const foundation::Error &error);
    void setPrompted(const QString &userId);

    std::optional<HQXAuthConfiguration> configuration_;
    std::optional<HQXAuthMethodsSummary> methodsSummary_;
    int busy_ = 0; // flows running under the busy wrapper
    std::optional<QString> errorMessage_;
    std::optional<QString> infoMessage_;
    std::shared_ptr<AuthTransport> transport_;
    std::unique_ptr<NativeAuthCoordinator> coordinator_;
    std::unique_ptr<QSettings> ownDefaults_;
    QSettings *defaults_;
    bool didAttemptAutoPasskey_ = false;
};

} // namespace hqxauthkit
