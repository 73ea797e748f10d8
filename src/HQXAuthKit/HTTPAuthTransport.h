// AuthTransport over HTTP: JSON requests to paths under the service root, with the token as a
// bearer, stored cookies neither sent nor kept, and replies turned into kit codes.
//
// Operations may be called from any thread; requests run on the thread of the session (its
// event loop), where the futures finish. The transport keeps no state: copies share the session,
// which it never configures.
#pragma once

#include "HQXAuthKit/AuthTransport.h"
#include "HQXAuthKit/GoogleTokenEndpoint.h"
#include "HQXAuthKit/HQXAuthError.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QSet>

#include <functional>
#include <map>
#include <utility>

class QNetworkAccessManager;

namespace hqxauthkit {

class HTTPAuthTransport : public AuthTransport {
public:
    using Headers = std::map<QByteArray, QByteArray>;
    using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

    static constexpr int kTimeoutMs = 20 * 1000;
    // The largest reply taken: a longer one is abandoned as soon as it passes the cap and fails
    // with {status, "response_too_large"}.
    static constexpr qint64 kMaxReplyBytes = qint64(1) << 20;

    explicit HTTPAuthTransport(QNetworkAccessManager *session, GoogleTokenEndpoint google = {});

    QNetworkAccessManager *session() const { return session_; }

    AuthFuture<HQXAuthSession> authApple(const QUrl &baseURL, const AuthPayload &payload,
                                         const Token &token) const override;
    AuthFuture<HQXAuthSession> authGoogle(const QUrl &baseURL, const AuthPayload &payload,
                                          const Token &token) const override;
    AuthFuture<void> sendEmailOTP(const QUrl &baseURL, const QString &email) const override;
    AuthFuture<HQXAuthSession> verifyEmailOTP(const QUrl &baseURL, const AuthPayload &payload,
                                              const Token &token) const override;
    AuthFuture<HQXAuthSession> loginPassword(const QUrl &baseURL,
                                             const AuthPayload &payload) const override;
    AuthFuture<HQXAuthSession> registerPassword(const QUrl &baseURL,
                                                const AuthPayload &payload) const override;
    AuthFuture<void> sendResetCode(const QUrl &baseURL, const QString &email) const override;
    AuthFuture<HQXAuthSession> resetPassword(const QUrl &baseURL,
                                             const AuthPayload &payload) const override;
    AuthFuture<HQXAuthSession> signInAnonymous(const QUrl &baseURL,
                                               const AuthPayload &payload) const override;
    AuthFuture<HQXPasskeyChallenge> fetchPasskeyChallenge(const QUrl &baseURL, const QString &mode,
                                                          const Token &token) const override;
    AuthFuture<HQXAuthSession> registerPasskey(const QUrl &baseURL, const AuthPayload &payload,
                                               const Token &token) const override;
    AuthFuture<HQXAuthSession> loginPasskey(const QUrl &baseURL,
                                            const AuthPayload &payload) const override;
    AuthFuture<HQXAuthMethodsSummary> fetchMethods(const QUrl &baseURL,
                                                   const QString &token) const override;
    AuthFuture<void> sendDeleteOTP(const QUrl &baseURL, const QString &token) const override;
    AuthFuture<void> deleteAccount(const QUrl &baseURL, const AuthPayload &payload,
                                   const QString &token) const override;

    // A request to the service, ready to send.
    struct ServiceRequest {
        QNetworkRequest request;
        QByteArray verb;
        QByteArray body;
    };
    // URL = root + "/" + `path`; 20 s time-out; no stored cookies; "content-type" with a JSON
    // body; "origin" = "https://" + the root's host (none without a host); the bearer token;
    // then `extra`, skipping empty values. Fails with the JSON writer's error.
    static foundation::Result<ServiceRequest>
    serviceRequest(const QUrl &baseURL, const QString &path, const QByteArray &verb,
                   const std::optional<AuthPayload> &json, const Token &token,
                   const Headers &extra = {});

    // The kit code of a failed reply: the body's "error" text, else "rate_limited" for 429, else
    // "consent_required" from "message", else the service's "code" mapped, else "unauthorized"
    // for 401 or "http_<status>".
    static QString errorCode(int status, const QByteArray &body);
    // Codes a failed reply passes on even where the operation has a fallback code.
    static const QSet<QString> &known();
    // The error of a failed reply: its status and code, the code replaced by `fallback` when the
    // code is not in `known()`.
    static HQXAuthError failure(int status, const QByteArray &body,
                                const std::optional<QString> &fallback);
    // "x-consent-version" from "consent" and "x-platform" from "platform", each when text.
    static Headers consentHeaders(const AuthPayload &payload);
    // The cookies set by a reply's "set-cookie" headers, in order, as "a=1; b=2"; none when a
    // name or value holds a control character, a space or a separator.
    static std::optional<QString> cookiesOf(const HeaderList &headers);
    // The form of Google's code exchange, "+" written as "%2B".
    static QByteArray googleTokenForm(const AuthPayload &payload,
                                      const std::optional<QString> &clientSecret);

private:
    // A received HTTP reply; transport failures never get this far.
    struct Reply {
        int status = 0;
        QByteArray body;
        HeaderList headers;

        bool ok() const { return status >= 200 && status <= 299; }
        std::optional<QByteArray> header(const QByteArray &name) const;
    };
    struct CurrentUser {
        HQXAuthUser user;
        bool isAnonymous = false;
    };
    template <class T> using Done = std::function<void(foundation::Result<T>)>;

    // Sends; `done` gets the reply, or HQXAuthError::network() on any transport failure.
    void send(const ServiceRequest &request, Done<Reply> done) const;
    // Builds and sends a service request.
    void call(const QUrl &baseURL, const QString &path, const QByteArray &verb,
              const std::optional<AuthPayload> &json, const Token &token, const Headers &extra,
              Done<Reply> done) const;
    // A call whose success carries nothing.
    void plainCall(const QUrl &baseURL, const QString &path, const QByteArray &verb,
                   const std::optional<AuthPayload> &json, const Token &token,
                   Done<void> done) const;
    // POST whose reply signs in: token from "set-auth-token", else "token", else
    // "session"."token"; the user from "user".
    void sessionCall(const QUrl &baseURL, const QString &path, const AuthPayload &json,
                     const Token &token, const Headers &extra,
                     const std::optional<QString> &fallback, Done<HQXAuthSession> done) const;
    // GET "api/auth/get-session".
    void currentUser(const QUrl &baseURL, const QString &token, Done<CurrentUser> done) const;
    void social(const QUrl &baseURL, const QString &provider, const nlohmann::json &idToken,
                const AuthPayload &payload, const Token &token, const QString &fallback,
                Done<HQXAuthSession> done) const;
    // GET of a list ("api/auth/list-accounts", ...); not-JSON fails with the reader's error.
    void listCall(const QUrl &baseURL, const QString &path, const QString &token,
                  Done<nlohmann::json> done) const;

    QNetworkAccessManager *session_;
    GoogleTokenEndpoint google_;
};

} // namespace hqxauthkit
