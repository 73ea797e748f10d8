// A platform coordinator for the sign-in store's tests: each ceremony answers from a queue the
// test fills (an empty queue answers "cancelled"), and every call is recorded. While `hold` is
// set, answers wait until `release()`, as a platform window that is still open.
#pragma once

#include "HQXAuthKit/NativeAuthCoordinator.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

class FakeAuthCoordinator final : public hqxauthkit::NativeAuthCoordinator {
public:
    template <class T> using Answers = std::deque<foundation::Result<T>>;

    bool apple = false;
    bool passkeys = true;
    Answers<hqxauthkit::AppleAuthorizationPayload> appleAnswers;
    Answers<hqxauthkit::GoogleAuthorizationPayload> googleAnswers;
    Answers<hqxauthkit::PasskeyRegistrationPayload> registrationAnswers;
    Answers<std::optional<hqxauthkit::PasskeyAssertionPayload>> assertionAnswers;
    bool hold = false;

    // "apple"; "google <clientID> <redirectURI> <callbackScheme>";
    // "register <rpId> <challenge> <userName>"; "authenticate <rpId> <challenge> immediate|-".
    QStringList calls;
    // The user id bytes of each registration.
    std::vector<QByteArray> userIDs;

    // Answers every held ceremony, first asked first.
    void release();
    int held() const { return int(held_.size()); }

    bool appleAvailable() const override { return apple; }
    bool passkeysAvailable() const override { return passkeys; }
    hqxauthkit::AuthFuture<hqxauthkit::AppleAuthorizationPayload> performAppleSignIn() override;
    hqxauthkit::AuthFuture<hqxauthkit::GoogleAuthorizationPayload>
    performGoogleSignIn(const QString &clientID, const QString &redirectURI,
                        const QString &callbackScheme) override;
    hqxauthkit::AuthFuture<hqxauthkit::PasskeyRegistrationPayload>
    registerPasskey(const QString &rpId, const QString &challengeB64U, const QByteArray &userID,
                    const QString &userName) override;
    hqxauthkit::AuthFuture<std::optional<hqxauthkit::PasskeyAssertionPayload>>
    authenticatePasskey(const QString &rpId, const QString &challengeB64U,
                        bool preferImmediate) override;

private:
    template <class T> hqxauthkit::AuthFuture<T> answer(Answers<T> &queue);

    std::deque<std::function<void()>> held_;
};

} // namespace testsupport
