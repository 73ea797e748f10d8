// The exchanges of HTTPAuthTransport that carry a platform ceremony to the service: Apple and
// Google identity tokens (sign-in or linking), and the passkey challenge, registration and
// sign-in.
#include "HQXAuthKit/HTTPAuthTransport.h"

#include "Foundation/HeaderText.h"
#include "HQXAuthKit/HTTPAuthSupport.h"

#include <QUrlQuery>

#include <tuple>

namespace hqxauthkit {

using namespace httpauth;
using nlohmann::json;

namespace {

// Carries the platform's proofs to the service and turns the replies into sessions. Apple and
// Google both end in social, which signs in or links depending on the account behind the token;
// Google first trades its code for an identity token. For passkeys, fetchPasskeyChallenge hands
// out the reply's cookies as challengeId, and the caller must return them as challenge_id when it
// registers or signs in. Nothing is kept here between those calls, so a challenge lives with the
// caller until it is answered.
const QString kSocialSignIn = QStringLiteral("api/auth/sign-in/social");

// The raw nonce goes beside the token so that the service can match it against the nonce claim
// inside the token. Both providers use this same shape.
json identityToken(const std::string &token, const AuthPayload &payload) {
    return json{{"token", token}, {"nonce", textOf(payload, "nonce")}};
}

// The W3C JSON form of a public-key credential, without its "response".
json credentialBody(const AuthPayload &payload) {
    // In the JSON form, id and rawId are the same base64url text, so one payload field fills both.
    // The callers add "response" themselves because its members differ between registration and
    // sign-in.
    const std::string id = textOf(payload, "credential_id");
    return json{{"id", id},
                {"rawId", id},
                {"type", "public-key"},
                {"clientExtensionResults", json::object()}};
}

// The challenge's cookies go back by hand: stored cookies are off for the service. None when
// they are no cookie list.
std::optional<HTTPAuthTransport::Headers> challengeCookie(const AuthPayload &payload) {
    const std::string cookies = textOf(payload, "challenge_id");
    // The text becomes a header value as it stands, so anything that is not a cookie list stops
    // here. Both callers then report badChallenge without sending a request.
    if (!foundation::header::isCookieList(cookies))
        return std::nullopt;
    return HTTPAuthTransport::Headers{{"cookie", QByteArray::fromStdString(cookies)}};
}

// Status 0 marks an error raised on this side, with no reply from the service behind it.
HQXAuthError badChallenge() {
    return HQXAuthError{0, QStringLiteral("invalid_challenge")};
}

} // namespace

// ---- Apple and Google

AuthFuture<HQXAuthSession> HTTPAuthTransport::authApple(const QUrl &baseURL,
                                                        const AuthPayload &payload,
                                                        const Token &token) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    // The payload is passed a second time beside the token object because social takes the consent
    // headers from it.
    social(baseURL, QStringLiteral("apple"), identityToken(textOf(payload, "id_token"), payload),
           payload, token, QStringLiteral("invalid_apple_token"), done);
    return future;
}

// Builds the form body for Google's token endpoint. A code of a+b%c is first turned into a+b%25c,
// comes out of the query unchanged, and ends as code=a%2Bb%25c, which the endpoint decodes back to
// the original. The plus signs must be replaced last, on the encoded text, or their own percent
// sign would need escaping too.
QByteArray HTTPAuthTransport::googleTokenForm(const AuthPayload &payload,
                                              const std::optional<QString> &clientSecret) {
    QUrlQuery form;
    auto add = [&form](const QString &name, const std::optional<QString> &value) {
        // QUrlQuery reads "%" as the start of an escape; a literal one must reach it escaped.
        // A null value writes the bare name.
        form.addQueryItem(name,
                          value ? QString(*value).replace(QLatin1Char('%'), QLatin1String("%25"))
                                : QString());
    };
    // A missing entry and one that is not text are treated alike: the name is still written,
    // without a value, so the endpoint decides what to say about it.
    auto field = [&](const char *key) {
        const auto it = payload.find(key);
        if (it != payload.end() && it->second.is_string())
            add(QString::fromLatin1(key), QString::fromStdString(it->second.get<std::string>()));
        else
            add(QString::fromLatin1(key), std::nullopt);
    };
    field("code");
    field("code_verifier");
    field("redirect_uri");
    field("client_id");
    // Sent when one is configured; otherwise the field is left out altogether and not written as a
    // bare name.
    if (clientSecret)
        add(QStringLiteral("client_secret"), *clientSecret);
    add(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
    // A "+" left as it is would read as a space at the token endpoint.
    return form.query(QUrl::FullyEncoded).toUtf8().replace("+", "%2B");
}

AuthFuture<HQXAuthSession> HTTPAuthTransport::authGoogle(const QUrl &baseURL,
                                                         const AuthPayload &payload,
                                                         const Token &token) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    // Built by hand because it goes to google_.url as a form, not to baseURL as JSON. The account
    // token is not put into it; that token is used later, in social.
    ServiceRequest exchange;
    exchange.verb = "POST";
    exchange.body = googleTokenForm(payload, google_.clientSecret);
    exchange.request.setUrl(google_.url);
    exchange.request.setTransferTimeout(kTimeoutMs);
    exchange.request.setRawHeader("content-type", "application/x-www-form-urlencoded");

    const HTTPAuthTransport self = *this;
    send(exchange, [self, baseURL, payload, token, done](foundation::Result<Reply> reply) {
        if (!reply) {
            done(tl::unexpected(reply.error()));
            return;
        }
        // Just status 200 is searched for a token. A refusal, an unreadable body and a reply
        // without id_token all end in the same error, which keeps the reply's status: a 200
        // without the token gives 200 with invalid_google_code.
        const auto idToken =
            reply->status == 200 ? textMember(lenientJson(reply->body), "id_token") : std::nullopt;
        if (!idToken) {
            const HQXAuthError refused{reply->status, QStringLiteral("invalid_google_code")};
            done(tl::unexpected(refused.toError()));
            return;
        }
        self.social(baseURL, QStringLiteral("google"), identityToken(*idToken, payload), payload,
                    token, QStringLiteral("invalid_google_token"), done);
    });
    return future;
}

// Has three outcomes. Without a token it signs in; with the token of an anonymous or unreadable
// account it signs in and sends that token along; with the token of a full account it links the
// provider. Consent headers go with the two sign-ins but not with the linking.
void HTTPAuthTransport::social(const QUrl &baseURL, const QString &provider, const json &idToken,
                               const AuthPayload &payload, const Token &token,
                               const QString &fallback, Done<HQXAuthSession> done) const {
    const AuthPayload body{{"provider", provider.toStdString()}, {"idToken", idToken}};
    const Headers consent = consentHeaders(payload);
    if (!token) {
        sessionCall(baseURL, kSocialSignIn, body, std::nullopt, consent, fallback, done);
        return;
    }
    const HTTPAuthTransport self = *this;
    // The account has to be read first, because the token alone does not show whether it is
    // anonymous. A failed read is not reported; it takes the sign-in path. The capture by value
    // copies the body, headers and token for use after the return.
    currentUser(baseURL, *token, [=](foundation::Result<CurrentUser> who) {
        // Without a known full account the token's account signs in with the provider.
        if (!who || who->isAnonymous) {
            self.sessionCall(baseURL, kSocialSignIn, body, token, consent, fallback, done);
            return;
        }
        // A full account gets the provider linked and keeps its session.
        self.call(
            baseURL, QStringLiteral("api/auth/link-social"), "POST", body, token, {},
            [token, user = who->user, fallback, done](foundation::Result<Reply> reply) {
                // The body of a successful link is not read. The session is put together from the
                // token that was passed in and the user read before the linking.
                if (!reply)
                    done(tl::unexpected(reply.error()));
                else if (!reply->ok())
                    done(tl::unexpected(failure(reply->status, reply->body, fallback).toError()));
                else
                    done(HQXAuthSession{*token, user});
            });
    });
}

// ---- passkeys

AuthFuture<HQXPasskeyChallenge> HTTPAuthTransport::fetchPasskeyChallenge(const QUrl &baseURL,
                                                                         const QString &mode,
                                                                         const Token &token) const {
    AuthFuture<HQXPasskeyChallenge> future;
    Done<HQXPasskeyChallenge> done;
    std::tie(future, done) = promised<HQXPasskeyChallenge>();
    // Any mode other than "register" asks for sign-in options. The store sends the account's token
    // for registration, as the new key belongs to that account, and none for sign-in.
    const QString path = mode == QLatin1String("register")
                             ? QStringLiteral("api/auth/passkey/generate-register-options")
                             : QStringLiteral("api/auth/passkey/generate-authenticate-options");
    call(baseURL, path, "GET", std::nullopt, token, {},
         [baseURL, done](foundation::Result<Reply> reply) {
             if (!reply) {
                 done(tl::unexpected(reply.error()));
                 return;
             }
             const QString fallback = QStringLiteral("invalid_challenge");
             if (!reply->ok()) {
                 done(tl::unexpected(failure(reply->status, reply->body, fallback).toError()));
                 return;
             }
             const json doc = lenientJson(reply->body);
             const auto challenge = textMember(doc, "challenge");
             // An ok status is not enough: without a challenge text there is nothing for the
             // platform to sign, so the call fails with the reply's own status.
             if (!challenge) {
                 done(tl::unexpected(HQXAuthError{reply->status, fallback}.toError()));
                 return;
             }
             HQXPasskeyChallenge out;
             out.challenge = qs(*challenge);
             // Registration options name the relying party under rp.id and sign-in options as a
             // top-level rpId, so both places are tried in that order. The last resort is the host
             // of baseURL, without scheme, port or path.
             if (const auto rp = textMember(objectMember(doc, "rp"), "id"))
                 out.rpId = qs(*rp);
             else if (const auto rpId = textMember(doc, "rpId"))
                 out.rpId = qs(*rpId);
             else
                 out.rpId = baseURL.host();
             // Optional: when the reply has no user id, userHandle stays unset and the store falls
             // back to the account's own id.
             if (const auto handle = textMember(objectMember(doc, "user"), "id"))
                 out.userHandle = qs(*handle);
             // The service recognises its challenge by these cookies, so a reply that yields none
             // could not be answered later. Failing here ends the ceremony before the platform is
             // asked for anything.
             const auto cookies = cookiesOf(reply->headers);
             if (!cookies) {
                 done(tl::unexpected(HQXAuthError{reply->status, fallback}.toError()));
                 return;
             }
             out.challengeId = *cookies;
             done(std::move(out));
         });
    return future;
}

AuthFuture<HQXAuthSession> HTTPAuthTransport::registerPasskey(const QUrl &baseURL,
                                                              const AuthPayload &payload,
                                                              const Token &token) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    // A new passkey is attached to an existing account, so a token is required and a 401 is
    // produced here without a request. On this path and the next, done runs before the return, and
    // the caller receives a future that is already finished.
    if (!token) {
        done(tl::unexpected(HQXAuthError{401, QStringLiteral("unauthorized")}.toError()));
        return future;
    }
    const auto cookie = challengeCookie(payload);
    if (!cookie) {
        done(tl::unexpected(badChallenge().toError()));
        return future;
    }
    json body = credentialBody(payload);
    body["authenticatorAttachment"] = "platform";
    // The transports are a fixed list and are not taken from the payload. The two data fields are
    // passed through as the store encoded them.
    body["response"] = json{{"clientDataJSON", valueOf(payload, "client_data_json")},
                            {"attestationObject", valueOf(payload, "attestation_object")},
                            {"transports", json::array({"internal", "hybrid"})}};
    // The payload's label is sent as "name", the same member that passkeyOf later reads back as
    // the label. Without a label, or with one that is not text, the field is left out.
    if (const auto label = payload.find("label");
        label != payload.end() && label->second.is_string())
        body["name"] = label->second;

    const HTTPAuthTransport self = *this;
    call(baseURL, QStringLiteral("api/auth/passkey/verify-registration"), "POST",
         body.get<AuthPayload>(), token, *cookie,
         [self, baseURL, token = *token, done](foundation::Result<Reply> reply) {
             if (!reply) {
                 done(tl::unexpected(reply.error()));
                 return;
             }
             if (!reply->ok()) {
                 done(tl::unexpected(
                     failure(reply->status, reply->body, QStringLiteral("invalid_attestation"))
                         .toError()));
                 return;
             }
             // The session keeps the caller's token, and its user is read anew once the passkey is
             // registered. If this read fails, the caller gets an error although the service has
             // already accepted the passkey.
             self.currentUser(baseURL, token, [token, done](foundation::Result<CurrentUser> who) {
                 if (!who)
                     done(tl::unexpected(who.error()));
                 else
                     done(HQXAuthSession{token, who->user});
             });
         });
    return future;
}

// Takes no token, because the credential itself tells the service which account is signing in. The
// session then comes from the reply through sessionCall, so no separate read of the user is made
// as in registerPasskey.
AuthFuture<HQXAuthSession> HTTPAuthTransport::loginPasskey(const QUrl &baseURL,
                                                           const AuthPayload &payload) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    const auto cookie = challengeCookie(payload);
    if (!cookie) {
        done(tl::unexpected(badChallenge().toError()));
        return future;
    }
    json body = credentialBody(payload);
    // A sign-in proves possession of the key with a signature over the authenticator data and the
    // client data, so these three stand where registration sends the attestation object.
    body["response"] = json{{"clientDataJSON", valueOf(payload, "client_data_json")},
                            {"authenticatorData", valueOf(payload, "authenticator_data")},
                            {"signature", valueOf(payload, "signature")}};
    sessionCall(baseURL, QStringLiteral("api/auth/passkey/verify-authentication"),
                body.get<AuthPayload>(), std::nullopt, *cookie, QStringLiteral("invalid_passkey"),
                done);
    return future;
}

} // namespace hqxauthkit
