// The platform's sign-in ceremonies as four asynchronous operations: Sign in with Apple, Google's
// authorization-code flow with PKCE, and registration and assertion of platform passkeys. A
// coordinator does no traffic with the sign-in service; the store hands its payloads on.
//
// Errors of its own are kit errors with status 0: "invalid_apple_token", "invalid_google_code",
// "invalid_challenge", "invalid_attestation", "invalid_passkey", "cancelled", and
// "random_unavailable" when the system random source fails. One ceremony at a time: a second one
// started while one is pending fails with "cancelled" and leaves the first alone. Main thread only.
#pragma once

#include "HQXAuthKit/AuthTransport.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace hqxauthkit {

struct AppleAuthorizationPayload {
    QString idToken;
    QString rawNonce; // before hashing

    bool operator==(const AppleAuthorizationPayload &) const = default;
};

struct GoogleAuthorizationPayload {
    QString code;
    QString codeVerifier;
    QString redirectURI; // the one the request used
    QString clientID;
    QString rawNonce;

    bool operator==(const GoogleAuthorizationPayload &) const = default;
};

// Each field in base64url form.
struct PasskeyRegistrationPayload {
    QString credentialId;
    QString attestationObject;
    QString clientDataJSON;

    bool operator==(const PasskeyRegistrationPayload &) const = default;
};

// Each field in base64url form.
struct PasskeyAssertionPayload {
    QString credentialId;
    QString authenticatorData;
    QString clientDataJSON;
    QString signature;

    bool operator==(const PasskeyAssertionPayload &) const = default;
};

class NativeAuthCoordinator {
public:
    virtual ~NativeAuthCoordinator() = default;

    // Whether this platform offers the ceremony at all; the sheet hides the buttons of one that
    // is not offered.
    virtual bool appleAvailable() const = 0;
    virtual bool passkeysAvailable() const = 0;

    virtual AuthFuture<AppleAuthorizationPayload> performAppleSignIn() = 0;
    // `redirectURI` and `callbackScheme` come from the configuration; a platform that uses
    // another redirect reports the one it used in the payload.
    virtual AuthFuture<GoogleAuthorizationPayload>
    performGoogleSignIn(const QString &clientID, const QString &redirectURI,
                        const QString &callbackScheme) = 0;
    virtual AuthFuture<PasskeyRegistrationPayload> registerPasskey(const QString &rpId,
                                                                   const QString &challengeB64U,
                                                                   const QByteArray &userID,
                                                                   const QString &userName) = 0;
    // With `preferImmediate`, any failure after the challenge decoded gives nothing instead.
    virtual AuthFuture<std::optional<PasskeyAssertionPayload>>
    authenticatePasskey(const QString &rpId, const QString &challengeB64U,
                        bool preferImmediate) = 0;
};

// The coordinator of the platform the program runs on.
std::unique_ptr<NativeAuthCoordinator> makePlatformAuthCoordinator();

} // namespace hqxauthkit
