// The one way the kit reaches its sign-in service: fifteen asynchronous operations, each taking
// the service root first. A host or a test may hand the store any other implementation.
//
// Every operation reports through a QFuture holding a foundation::Result: the value, or an error
// whose detail is an HQXAuthError (see HQXAuthError::of), a foundation::json::ReadError when a
// reply that must be JSON is not, or nlohmann's type_error when a payload cannot be written.
#pragma once

#include "Foundation/Result.h"
#include "HQXAuthKit/AuthModels.h"

#include <QFuture>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>

namespace hqxauthkit {

// Text keys and JSON values; the keys each operation reads are listed with the operations.
using AuthPayload = nlohmann::json::object_t;
template <class T> using AuthFuture = QFuture<foundation::Result<T>>;
using Token = std::optional<QString>;

class AuthTransport {
public:
    virtual ~AuthTransport() = default;

    // "id_token", "nonce", "consent", "platform".
    virtual AuthFuture<HQXAuthSession> authApple(const QUrl &baseURL, const AuthPayload &payload,
                                                 const Token &token) const = 0;
    // "code", "code_verifier", "redirect_uri", "client_id", "nonce", "consent", "platform".
    virtual AuthFuture<HQXAuthSession> authGoogle(const QUrl &baseURL, const AuthPayload &payload,
                                                  const Token &token) const = 0;
    virtual AuthFuture<void> sendEmailOTP(const QUrl &baseURL, const QString &email) const = 0;
    // "email", "code", "platform", "consent".
    virtual AuthFuture<HQXAuthSession>
    verifyEmailOTP(const QUrl &baseURL, const AuthPayload &payload, const Token &token) const = 0;
    // "email", "password".
    virtual AuthFuture<HQXAuthSession> loginPassword(const QUrl &baseURL,
                                                     const AuthPayload &payload) const = 0;
    // "email", "password", "consent", "platform".
    virtual AuthFuture<HQXAuthSession> registerPassword(const QUrl &baseURL,
                                                        const AuthPayload &payload) const = 0;
    virtual AuthFuture<void> sendResetCode(const QUrl &baseURL, const QString &email) const = 0;
    // "email", "code", "password"; ends signed in with the new password.
    virtual AuthFuture<HQXAuthSession> resetPassword(const QUrl &baseURL,
                                                     const AuthPayload &payload) const = 0;
    // "platform", "consent".
    virtual AuthFuture<HQXAuthSession> signInAnonymous(const QUrl &baseURL,
                                                       const AuthPayload &payload) const = 0;
    // `mode` "register" asks for registration options; any other mode for sign-in options.
    virtual AuthFuture<HQXPasskeyChallenge>
    fetchPasskeyChallenge(const QUrl &baseURL, const QString &mode, const Token &token) const = 0;
    // "credential_id", "client_data_json", "attestation_object", "challenge_id", "label".
    virtual AuthFuture<HQXAuthSession>
    registerPasskey(const QUrl &baseURL, const AuthPayload &payload, const Token &token) const = 0;
    // "credential_id", "client_data_json", "authenticator_data", "signature", "challenge_id".
    virtual AuthFuture<HQXAuthSession> loginPasskey(const QUrl &baseURL,
                                                    const AuthPayload &payload) const = 0;
    virtual AuthFuture<HQXAuthMethodsSummary> fetchMethods(const QUrl &baseURL,
                                                           const QString &token) const = 0;
    virtual AuthFuture<void> sendDeleteOTP(const QUrl &baseURL, const QString &token) const = 0;
    // "password", "code", "confirm_anonymous"; sent as the body unchanged.
    virtual AuthFuture<void> deleteAccount(const QUrl &baseURL, const AuthPayload &payload,
                                           const QString &token) const = 0;
};

} // namespace hqxauthkit
