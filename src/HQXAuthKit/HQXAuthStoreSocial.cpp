// Sign in with Apple and Google: the coordinator runs the provider's window, the transport hands
// its proof to the sign-in service.
#include "HQXAuthKit/HQXAuthStore.h"
#include "HQXAuthKit/HQXAuthStoreFlow.h"

namespace hqxauthkit {

// Turns a provider's sign-in window into a session: the coordinator's result is packed into a
// payload together with the raw nonce, platform and consent, and the transport sends it on with
// linkToToken passed through unchanged. Apple runs inside flow, which supplies the configuration.
// Google checks its additional settings first and then enters runBusy itself. The continuations
// hold the transport and configuration by value, so they do not read the store's members again.
AuthFuture<HQXAuthSession> HQXAuthStore::signInWithApple(const Token &linkToToken) {
    return flow<HQXAuthSession>(
        [this, transport = transport_, linkToToken](const HQXAuthConfiguration &configuration) {
            return andThen<HQXAuthSession>(
                coordinator_->performAppleSignIn(), this,
                [transport, linkToToken, configuration](const AppleAuthorizationPayload &apple) {
                    const AuthPayload payload{
                        {"id_token", apple.idToken.toStdString()},
                        {"nonce", apple.rawNonce.toStdString()},
                        {"platform", configuration.platform().toStdString()},
                        {"consent", configuration.consentVersion().toStdString()}};
                    return transport->authApple(configuration.baseURL(), payload, linkToToken);
                });
        });
}

AuthFuture<HQXAuthSession> HQXAuthStore::signInWithGoogle(const Token &linkToToken) {
    if (!configuration_)
        return notConfigured<HQXAuthSession>();
    // One copy serves the window and the later exchange, so a change of configuration_ while the
    // user is signing in cannot mix two configurations.
    const HQXAuthConfiguration configuration = *configuration_;
    const auto clientID = configuration.googleClientID();
    const auto redirectURI = configuration.googleRedirectURI();
    const auto callbackScheme = configuration.googleCallbackScheme();
    // All three settings are needed to open the window. The check stands before runBusy, so a gap
    // ends in a finished error future without any window.
    if (!clientID || !redirectURI || !callbackScheme)
        return readyFuture<HQXAuthSession>(
            tl::unexpected(HQXAuthError{0, QStringLiteral("google_not_configured")}.toError()));

    // The optionals are captured by value, and the check above is what makes dereferencing them
    // inside valid.
    return runBusy<HQXAuthSession>([=, this, transport = transport_] {
        return andThen<HQXAuthSession>(
            coordinator_->performGoogleSignIn(*clientID, *redirectURI, *callbackScheme), this,
            [transport, linkToToken, configuration](const GoogleAuthorizationPayload &google) {
                // The redirect the platform actually used (a loopback address on Linux) is the
                // one the code exchange must name.
                const AuthPayload payload{
                    {"code", google.code.toStdString()},
                    {"code_verifier", google.codeVerifier.toStdString()},
                    {"redirect_uri", google.redirectURI.toStdString()},
                    {"client_id", google.clientID.toStdString()},
                    {"nonce", google.rawNonce.toStdString()},
                    {"platform", configuration.platform().toStdString()},
                    {"consent", configuration.consentVersion().toStdString()}};
                return transport->authGoogle(configuration.baseURL(), payload, linkToToken);
            });
    });
}

} // namespace hqxauthkit
