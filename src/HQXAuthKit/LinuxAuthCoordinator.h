// The sign-in ceremonies on Linux. Google runs in the system browser with a loopback redirect and
// PKCE: the authorization request names "http://127.0.0.1:<port>/oauth2redirect" of a one-shot
// listener, and a window-modal dialog over the active window waits for the browser's return
// with a Cancel button. Sign in with Apple and platform passkeys have no counterpart here: they
// report unavailable (a silent passkey attempt returns nothing).
#pragma once

#include "HQXAuthKit/AuthCryptoHelpers.h"
#include "HQXAuthKit/NativeAuthCoordinator.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

class QDialog;

namespace hqxauthkit {

class LinuxAuthCoordinator final : public QObject, public NativeAuthCoordinator {
    Q_OBJECT
public:
    // Opens a URL in the system browser; false when it could not.
    using URLOpener = std::function<bool(const QUrl &)>;

    // Setting naming Google's authorization endpoint (an https URL); Google's published one
    // when it is unset or not https.
    static constexpr const char *kAuthorizationURLKey = "googleAuthorizationURL";
    static QUrl authorizationEndpoint();

    // Empty arguments mean QDesktopServices::openUrl and the system random source.
    explicit LinuxAuthCoordinator(URLOpener openURL = {},
                                  AuthCryptoHelpers::RandomSource random = {});
    // A sign-in still waiting ends as "cancelled".
    ~LinuxAuthCoordinator() override;

    bool appleAvailable() const override { return false; }
    bool passkeysAvailable() const override { return false; }

    AuthFuture<AppleAuthorizationPayload> performAppleSignIn() override;
    // The configuration's redirect URI and scheme are not used: the request and the payload
    // carry the loopback URI of the listener.
    AuthFuture<GoogleAuthorizationPayload>
    performGoogleSignIn(const QString &clientID, const QString &redirectURI,
                        const QString &callbackScheme) override;
    AuthFuture<PasskeyRegistrationPayload> registerPasskey(const QString &rpId,
                                                           const QString &challengeB64U,
                                                           const QByteArray &userID,
                                                           const QString &userName) override;
    AuthFuture<std::optional<PasskeyAssertionPayload>>
    authenticatePasskey(const QString &rpId, const QString &challengeB64U,
                        bool preferImmediate) override;

    // The waiting dialog of the Google sign-in in progress; null when none is shown.
    QDialog *waitingDialog() const;

private:
    struct GoogleWait;

    void takeRedirect(const QUrl &url);
    void finishGoogle(foundation::Result<GoogleAuthorizationPayload> result);

    URLOpener openURL_;
    AuthCryptoHelpers::RandomSource random_;
    std::unique_ptr<GoogleWait> google_;
};

} // namespace hqxauthkit
