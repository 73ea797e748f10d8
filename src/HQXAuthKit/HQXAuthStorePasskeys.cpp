// Passkey flows: registration for a new passkey-only account or a signed-in user, sign-in with an
// existing passkey (by the user or silently once per run), and the per-user prompt flags.
#include "HQXAuthKit/HQXAuthStore.h"

#include "HQXAuthKit/AuthCryptoHelpers.h"
#include "HQXAuthKit/HQXAuthStoreFlow.h"

#include <QSettings>

namespace hqxauthkit {

namespace {

// Runs a passkey ceremony in one order: the transport fetches a challenge, the coordinator has the
// platform answer it, and the transport trades the answer for a session. Both registration entry
// points reach registerPasskey from inside flow, with different tokens and user names. Sign-in
// goes through performPasskeySignIn, where an empty optional stands for no session; the manual
// entry point turns that into a cancelled error and the automatic one passes it on. Two flags
// outlive a call: a stored one per user that ends the offer to save a passkey, and
// didAttemptAutoPasskey_, which limits the silent attempt.
std::string utf8(const QString &text) {
    return text.toStdString();
}

} // namespace

// Writes true and nothing else, so a user once marked stays marked as far as these flows go. The
// sync pushes the value to permanent storage at once instead of waiting for QSettings to do it
// later.
void HQXAuthStore::setPrompted(const QString &userId) {
    defaults_->setValue(promptedKeyPrefix + userId, true);
    defaults_->sync();
}

bool HQXAuthStore::shouldOfferPasskeySave(const HQXAuthSession &session) const {
    if (!configuration_ || !configuration_->offerPasskeyAfterLogin())
        return false;
    // A key that was never written reads as an invalid QVariant, whose toBool is false, so a user
    // without a stored flag gets the offer.
    return !defaults_->value(promptedKeyPrefix + session.user.id).toBool();
}

// Skipping sets the same flag as a finished registration, so the two cannot be told apart later:
// either one ends the offer for this user id.
void HQXAuthStore::markPasskeyPromptSkipped(const QString &userId) {
    setPrompted(userId);
}

AuthFuture<HQXAuthSession> HQXAuthStore::registerPasskey(const HQXAuthConfiguration &configuration,
                                                         const QString &token,
                                                         const HQXAuthUser &user,
                                                         const QString &userName, AuthPayload extra,
                                                         const std::optional<QString> &label) {
    // The local copies of the transport and the base URL are captured by value, so the challenge
    // and the answer to it go through the same transport to the same service, even if the store's
    // members change while the platform window is open.
    auto transport = transport_;
    const QUrl base = configuration.baseURL();
    return andThen<HQXAuthSession>(
        transport->fetchPasskeyChallenge(base, QStringLiteral("register"), token), this,
        [=, this](const HQXPasskeyChallenge &challenge) {
            // The service's handle for the account, else the account's id; a platform refuses an
            // empty one.
            std::optional<QByteArray> userID;
            if (challenge.userHandle)
                userID = AuthCryptoHelpers::decodeChallenge(*challenge.userHandle);
            // value_or below replaces a missing value but not an empty one. Without this reset, a
            // handle that decodes to no bytes would reach the platform instead of the UTF-8 bytes
            // of user.id.
            if (userID && userID->isEmpty())
                userID.reset();
            return andThen<HQXAuthSession>(
                coordinator_->registerPasskey(challenge.rpId, challenge.challenge,
                                              userID.value_or(user.id.toUtf8()), userName),
                this, [=, this](const PasskeyRegistrationPayload &registration) {
                    // Captured values are const in this lambda, so the fields go into a copy of
                    // extra. The challenge_id must be the one that came with this challenge, since
                    // the transport sends it back with the answer.
                    AuthPayload payload = extra;
                    payload["challenge_id"] = utf8(challenge.challengeId);
                    payload["credential_id"] = utf8(registration.credentialId);
                    payload["attestation_object"] = utf8(registration.attestationObject);
                    payload["client_data_json"] = utf8(registration.clientDataJSON);
                    if (label)
                        payload["label"] = utf8(*label);
                    // The flag is set in the continuation of the service's acceptance. A cancelled
                    // window or a refused registration does not get here, and the user can still
                    // be offered a passkey later.
                    return andThen<HQXAuthSession>(transport->registerPasskey(base, payload, token),
                                                   this, [this](const HQXAuthSession &session) {
                                                       // Whoever owns a passkey is not offered to
                                                       // save one again.
                                                       setPrompted(session.user.id);
                                                       return readyFuture<HQXAuthSession>(session);
                                                   });
                });
        });
}

// Makes an anonymous account first and then registers the passkey with that account's token,
// because a registration needs an account to attach to. With HTTPAuthTransport the final session
// carries the same anonymous token and the user as read after the registration.
AuthFuture<HQXAuthSession> HQXAuthStore::createPasskeyAccount(const std::optional<QString> &label) {
    return flow<HQXAuthSession>([this, label](const HQXAuthConfiguration &configuration) {
        // Asked before the anonymous account is made: without passkeys it would be left behind.
        if (!passkeysAvailable())
            return readyFuture<HQXAuthSession>(
                tl::unexpected(HQXAuthError{0, QStringLiteral("unavailable")}.toError()));
        // This request creates the account, so the platform and consent go with it, and the
        // registration below gets an empty extra.
        const AuthPayload consent{{"platform", utf8(configuration.platform())},
                                  {"consent", utf8(configuration.consentVersion())}};
        return andThen<HQXAuthSession>(
            transport_->signInAnonymous(configuration.baseURL(), consent), this,
            [this, label, configuration](const HQXAuthSession &anonymous) {
                return registerPasskey(configuration, anonymous.token, anonymous.user,
                                       configuration.appName() + QStringLiteral(" Passkey"), {},
                                       label);
            });
    });
}

AuthFuture<HQXAuthSession>
HQXAuthStore::enrollPasskeyForSignedInUser(const HQXAuthUser &user, const QString &token,
                                           const std::optional<QString> &label) {
    return flow<HQXAuthSession>([this, user, token,
                                 label](const HQXAuthConfiguration &configuration) {
        // The platform is given this name for the passkey. A user with isAnonymousPasskey gets the
        // app's name in place of an e-mail; for an app named "Demo" that is "Demo" here, while
        // createPasskeyAccount uses "Demo Passkey".
        const QString userName = user.isAnonymousPasskey() ? configuration.appName() : user.email;
        const AuthPayload extra{{"platform", utf8(configuration.platform())},
                                {"consent", utf8(configuration.consentVersion())}};
        return registerPasskey(configuration, token, user, userName, extra, label);
    });
}

// The returned future carries no errors: a missing configuration, no assertion and a failed
// request all come back as an empty optional. preferImmediate also decides whether the busy state
// and the old error message are touched, and silentOnMissing keeps any failure out of the error
// message.
AuthFuture<std::optional<HQXAuthSession>> HQXAuthStore::performPasskeySignIn(bool preferImmediate,
                                                                             bool silentOnMissing) {
    using MaybeSession = std::optional<HQXAuthSession>;
    if (!configuration_)
        return readyFuture<MaybeSession>(MaybeSession());
    const QUrl base = configuration_->baseURL();
    auto transport = transport_;
    if (!preferImmediate) {
        raiseBusy();
        setErrorMessage(std::nullopt);
    }

    auto attempt = andThen<MaybeSession>(
        transport->fetchPasskeyChallenge(base, QStringLiteral("authenticate"), std::nullopt), this,
        [=, this](const HQXPasskeyChallenge &challenge) {
            return andThen<MaybeSession>(
                coordinator_->authenticatePasskey(challenge.rpId, challenge.challenge,
                                                  preferImmediate),
                this,
                [=, this](const std::optional<PasskeyAssertionPayload> &assertion)
                    -> AuthFuture<MaybeSession> {
                    // No assertion means there is nothing to send, so the chain ends here with an
                    // empty result and without a login request.
                    if (!assertion)
                        return readyFuture<MaybeSession>(MaybeSession());
                    const AuthPayload payload{
                        {"challenge_id", utf8(challenge.challengeId)},
                        {"credential_id", utf8(assertion->credentialId)},
                        {"authenticator_data", utf8(assertion->authenticatorData)},
                        {"client_data_json", utf8(assertion->clientDataJSON)},
                        {"signature", utf8(assertion->signature)}};
                    return andThen<MaybeSession>(transport->loginPasskey(base, payload), this,
                                                 [](const HQXAuthSession &session) {
                                                     return readyFuture<MaybeSession>(session);
                                                 });
                });
        });

    // attempt may end in an error, so a second promise turns its outcome into a plain optional.
    // finish comes last, so whoever continues on out finds the error message and busy state
    // already settled.
    auto [out, finish] = httpauth::promised<MaybeSession>();
    whenFinished<MaybeSession>(
        attempt, this,
        [this, finish = finish, preferImmediate, silentOnMissing](foundation::Result<MaybeSession> result) {
            if (!result && !isCancellation(result.error()) && !silentOnMissing)
                setErrorMessage(messageOf(result.error()));
            // Must test the same flag as the raiseBusy above, or the two calls would no longer
            // pair up.
            if (!preferImmediate)
                lowerBusy();
            finish(result ? std::move(*result) : MaybeSession());
        });
    return out;
}

// The caller sees a cancelled error even when the service or network failed, because
// performPasskeySignIn has already folded the cause into an empty result. The text for such a
// failure is in the store's error message.
AuthFuture<HQXAuthSession> HQXAuthStore::signInWithExistingPasskey() {
    return andThen<HQXAuthSession>(
        performPasskeySignIn(false, false), this,
        [](const std::optional<HQXAuthSession> &session) -> AuthFuture<HQXAuthSession> {
            if (!session)
                return readyFuture<HQXAuthSession>(
                    tl::unexpected(HQXAuthError::cancelled().toError()));
            return readyFuture<HQXAuthSession>(*session);
        });
}

AuthFuture<std::optional<HQXAuthSession>> HQXAuthStore::tryAutoPasskeySignIn(bool force) {
    using MaybeSession = std::optional<HQXAuthSession>;
    if (!configuration_ || !configuration_->enablePasskeyAutoPrompt())
        return readyFuture<MaybeSession>(MaybeSession());
    // force skips this once-per-run guard but not the configuration switch above. With force
    // false, a first call tries and a second returns empty; a later call with force true tries
    // again.
    if (!force && didAttemptAutoPasskey_)
        return readyFuture<MaybeSession>(MaybeSession());
    // Set before trying, so that a failed or declined attempt counts too.
    didAttemptAutoPasskey_ = true;
    return performPasskeySignIn(true, true);
}

} // namespace hqxauthkit
