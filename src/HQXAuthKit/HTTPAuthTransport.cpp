/*
 * Turns calls into JSON requests and their replies into sessions, users or error codes. A call is
 * built by serviceRequest and goes out through send, which moves to the session's thread and hands
 * `done` either a Reply, whatever its HTTP status, or a transport error. plainCall, sessionCall
 * and currentUser sit on top of that pair and read the reply; a failed one goes to failure, which
 * asks errorCode for the code and may swap in a fallback. The reply handlers capture values and
 * callbacks but not the transport, so it may be destroyed while a request is under way.
 */
#include "HQXAuthKit/HTTPAuthTransport.h"

#include "Foundation/HeaderText.h"
#include "Foundation/ReplyBody.h"
#include "HQXAuthKit/HTTPAuthSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QThread>

#include <array>

namespace hqxauthkit {

using namespace httpauth;
using nlohmann::json;

// `session` is not owned and has to outlive the requests; a null one is accepted, and send then
// reports a network error.
HTTPAuthTransport::HTTPAuthTransport(QNetworkAccessManager *session, GoogleTokenEndpoint google)
    : session_(session), google_(std::move(google)) {}

// ---- building a request

foundation::Result<HTTPAuthTransport::ServiceRequest>
HTTPAuthTransport::serviceRequest(const QUrl &baseURL, const QString &path, const QByteArray &verb,
                                  const std::optional<AuthPayload> &body, const Token &token,
                                  const Headers &extra) {
    ServiceRequest out;
    out.verb = verb;
    if (body) {
        // dump() throws type_error on text that is not valid UTF-8. Caught here, it reaches the
        // caller as an Invalid result and nothing is sent.
        try {
            out.body = QByteArray::fromStdString(json(*body).dump());
        } catch (const json::type_error &e) {
            return tl::unexpected(foundation::Error{foundation::ErrorKind::Invalid,
                                                    std::string("payload: ") + e.what(), e});
        }
    }

    // Exactly one slash joins root and path: "/v1" and "api/auth/get-session" give
    // "/v1/api/auth/get-session", and an empty root path gives "/api/auth/get-session". `path`
    // therefore comes without a leading slash.
    QUrl url = baseURL;
    QString root = url.path();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    // setPath takes decoded text, so a "?" in `path` would be encoded as part of the path and not
    // start a query.
    url.setPath(root + path);

    QNetworkRequest &req = out.request;
    req.setUrl(url);
    // Qt counts this time-out from the last transferred bytes, so a slow reply that keeps moving
    // may take longer in all.
    req.setTransferTimeout(kTimeoutMs);
    // The service's cookies belong to one exchange; the passkey steps carry theirs by hand.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The bearer token must not follow a redirect to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    // Depends on whether a payload was given, not on its content: an empty payload still counts as
    // a JSON body.
    if (body)
        req.setRawHeader("content-type", "application/json");
    // The encoded form keeps the header ASCII when the host is an international name.
    const QString host = baseURL.host(QUrl::FullyEncoded);
    if (!host.isEmpty())
        req.setRawHeader("origin", "https://" + host.toUtf8());
    // A token that could split the header is not sent: the service answers as to no token.
    if (const auto auth = token ? foundation::header::bearer(*token) : std::nullopt)
        req.setRawHeader("authorization", *auth);
    // Applied last: setRawHeader replaces an earlier value, so an extra named "origin" or
    // "authorization" would override the one set above.
    for (const auto &[name, value] : extra) {
        if (!value.isEmpty())
            req.setRawHeader(name, value);
    }
    return out;
}

// An empty text is kept here; serviceRequest drops it when it sets the headers.
HTTPAuthTransport::Headers HTTPAuthTransport::consentHeaders(const AuthPayload &payload) {
    Headers headers;
    if (const auto it = payload.find("consent"); it != payload.end() && it->second.is_string())
        headers["x-consent-version"] = QByteArray::fromStdString(it->second.get<std::string>());
    if (const auto it = payload.find("platform"); it != payload.end() && it->second.is_string())
        headers["x-platform"] = QByteArray::fromStdString(it->second.get<std::string>());
    return headers;
}

// ---- reading a failed reply

QString HTTPAuthTransport::errorCode(int status, const QByteArray &body) {
    // A body that is not JSON becomes null, in which textMember finds nothing, so the status alone
    // then decides the code.
    const json doc = lenientJson(body);
    // The body's own word comes before the status: a 429 with {"error":"invalid_code"} gives
    // "invalid_code", not "rate_limited".
    if (const auto error = textMember(doc, "error"))
        return qs(*error);
    if (status == 429)
        return QStringLiteral("rate_limited");
    // A missing "message" is an empty optional and compares unequal, so it falls through.
    if (textMember(doc, "message") == "consent_required")
        return QStringLiteral("consent_required");
    if (const auto code = textMember(doc, "code"); code && !code->empty()) {
        static const std::array<std::pair<std::string_view, const char *>, 8> exact{{
            {"INVALID_EMAIL_OR_PASSWORD", "invalid_credentials"},
            {"INVALID_PASSWORD", "invalid_credentials"},
            {"CREDENTIAL_ACCOUNT_NOT_FOUND", "invalid_credentials"},
            {"PASSWORD_TOO_SHORT", "weak_password"},
            {"PASSWORD_TOO_LONG", "weak_password"},
            {"INVALID_OTP", "invalid_code"},
            {"OTP_EXPIRED", "invalid_code"},
            {"TOO_MANY_ATTEMPTS", "invalid_code"},
        }};
        for (const auto &[service, kit] : exact) {
            if (*code == service)
                return QString::fromLatin1(kit);
        }
        // Matched by prefix, so codes that add a suffix to this one also become "email_taken".
        if (code->starts_with("USER_ALREADY_EXISTS"))
            return QStringLiteral("email_taken");
        // A code without a mapping passes on in lower case, "SESSION_EXPIRED" as
        // "session_expired"; not being in known(), it gives way to a fallback.
        return qs(*code).toLower();
    }
    // Reached only when the body named no code, so a 401 with INVALID_PASSWORD has already become
    // "invalid_credentials".
    if (status == 401)
        return QStringLiteral("unauthorized");
    return QStringLiteral("http_%1").arg(status);
}

// Has to keep step with errorCode: a newly mapped code that is not added here is replaced wherever
// the caller gives a fallback.
const QSet<QString> &HTTPAuthTransport::known() {
    static const QSet<QString> codes{
        QStringLiteral("rate_limited"),        QStringLiteral("consent_required"),
        QStringLiteral("invalid_credentials"), QStringLiteral("email_taken"),
        QStringLiteral("weak_password"),       QStringLiteral("invalid_code"),
        QStringLiteral("unauthorized"),
    };
    return codes;
}

HQXAuthError HTTPAuthTransport::failure(int status, const QByteArray &body,
                                        const std::optional<QString> &fallback) {
    // With a fallback, an empty 503 reply reads as "http_503", is not known and becomes the
    // fallback, while an empty 401 stays "unauthorized". The status is kept in both cases.
    QString code = errorCode(status, body);
    if (fallback && !known().contains(code))
        code = *fallback;
    return {status, code};
}

// ---- sending

std::optional<QByteArray> HTTPAuthTransport::Reply::header(const QByteArray &name) const {
    // HTTP header names ignore case, so "Set-Auth-Token" matches "set-auth-token"; the first match
    // wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void HTTPAuthTransport::send(const ServiceRequest &request, Done<Reply> done) const {
    // `done` runs right here, on the caller's thread and before send returns.
    if (!session_) {
        done(tl::unexpected(HQXAuthError::network().toError()));
        return;
    }
    // The session belongs to its thread: a call from another thread is handed over to it.
    if (QThread::currentThread() != session_->thread()) {
        // Copied because the call returns at once and this transport may be gone when the queued
        // function runs on the session's thread.
        const HTTPAuthTransport self = *this;
        QMetaObject::invokeMethod(session_, [self, request, done = std::move(done)]() mutable {
            self.send(request, std::move(done));
        });
        return;
    }
    // sendCustomRequest also carries the body for verbs other than GET and POST; a GET drops it.
    QNetworkReply *reply = nullptr;
    if (request.verb == "GET")
        reply = session_->get(request.request);
    else if (request.verb == "POST")
        reply = session_->post(request.request, request.body);
    else
        reply = session_->sendCustomRequest(request.request, request.verb, request.body);

    auto body = foundation::net::capBody(reply, kMaxReplyBytes);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, done = std::move(done)] {
        // Deleting the reply directly inside its own signal would pull it away under Qt;
        // deleteLater keeps it readable until control is back in the event loop.
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Checked before the network error, so a reply over the cap is reported as
        // "response_too_large" even if it also ended in an error. The status is 0 when none had
        // arrived.
        if (!body->complete(reply)) {
            const HQXAuthError tooLarge{status.isValid() ? status.toInt() : 0,
                                        QStringLiteral("response_too_large")};
            done(tl::unexpected(tooLarge.toError()));
            return;
        }
        // Qt also raises errors for HTTP statuses: a 404 is ContentNotFoundError, 203, and goes on
        // as a Reply so that its body can be read. A 200 cut off by the server is
        // RemoteHostClosedError, 2, and counts as a network failure despite its valid status.
        const auto error = reply->error();
        // Codes below 100 are failures of the connection itself (refused, time-out, TLS,
        // cancelled); HTTP statuses are read as replies.
        if (!status.isValid() || (error != QNetworkReply::NoError && error < 100)) {
            done(tl::unexpected(HQXAuthError::network().toError()));
            return;
        }
        Reply out;
        out.status = status.toInt();
        out.body = body->take();
        out.headers = reply->rawHeaderPairs();
        done(std::move(out));
    });
}

void HTTPAuthTransport::call(const QUrl &baseURL, const QString &path, const QByteArray &verb,
                             const std::optional<AuthPayload> &body, const Token &token,
                             const Headers &extra, Done<Reply> done) const {
    auto request = serviceRequest(baseURL, path, verb, body, token, extra);
    // A payload that could not be written ends the call here, with `done` run before call returns.
    if (!request) {
        done(tl::unexpected(request.error()));
        return;
    }
    send(*request, std::move(done));
}

void HTTPAuthTransport::plainCall(const QUrl &baseURL, const QString &path, const QByteArray &verb,
                                  const std::optional<AuthPayload> &body, const Token &token,
                                  Done<void> done) const {
    // No fallback is given, so the code from errorCode reaches the caller unchanged.
    call(baseURL, path, verb, body, token, {}, [done](foundation::Result<Reply> reply) {
        if (!reply)
            done(tl::unexpected(reply.error()));
        else if (!reply->ok())
            done(tl::unexpected(failure(reply->status, reply->body, std::nullopt).toError()));
        else
            done({});
    });
}

// ---- session replies

void HTTPAuthTransport::sessionCall(const QUrl &baseURL, const QString &path,
                                    const AuthPayload &body, const Token &token,
                                    const Headers &extra, const std::optional<QString> &fallback,
                                    Done<HQXAuthSession> done) const {
    call(baseURL, path, "POST", body, token, extra,
         [fallback, done](foundation::Result<Reply> reply) {
             if (!reply) {
                 done(tl::unexpected(reply.error()));
                 return;
             }
             if (!reply->ok()) {
                 done(tl::unexpected(failure(reply->status, reply->body, fallback).toError()));
                 return;
             }
             const json doc = lenientJson(reply->body);
             // The first source present wins and is not revisited: an unusable "set-auth-token"
             // header fails the call even if the body holds a good token.
             std::optional<QString> token;
             if (const auto header = reply->header("set-auth-token"))
                 token = QString::fromUtf8(*header);
             else if (const auto member = textMember(doc, "token"))
                 token = qs(*member);
             else if (const auto inner = textMember(objectMember(doc, "session"), "token"))
                 token = qs(*inner);

             // Refers into `doc` or to a shared empty object, so it stays valid while `doc` lives.
             // A missing user simply yields no id.
             const json &user = objectMember(doc, "user");
             const auto id = textMember(user, "id");
             // A token that could split a header later is no token.
             if (!token || !foundation::header::isToken68(*token) || !id) {
                 // Keeps the reply's status, so a 200 without a user id gives {200,
                 // "bad_response"} or {200, fallback}.
                 const HQXAuthError bad{reply->status,
                                        fallback.value_or(QStringLiteral("bad_response"))};
                 done(tl::unexpected(bad.toError()));
                 return;
             }
             // Only the id is required of the user; a missing email becomes empty text.
             done(HQXAuthSession{*token, {qs(*id), qs(textMember(user, "email").value_or(""))}});
         });
}

void HTTPAuthTransport::currentUser(const QUrl &baseURL, const QString &token,
                                    Done<CurrentUser> done) const {
    call(baseURL, QStringLiteral("api/auth/get-session"), "GET", std::nullopt, token, {},
         [done](foundation::Result<Reply> reply) {
             if (!reply) {
                 done(tl::unexpected(reply.error()));
                 return;
             }
             if (!reply->ok()) {
                 done(tl::unexpected(failure(reply->status, reply->body, std::nullopt).toError()));
                 return;
             }
             const json doc = lenientJson(reply->body);
             const json &user = objectMember(doc, "user");
             const auto id = textMember(user, "id");
             // A 2xx reply without a user means the token has no session, so it is reported as 401
             // "unauthorized" to look the same as a refused token.
             if (!hasObjectMember(doc, "user") || !id) {
                 done(tl::unexpected(HQXAuthError{401, QStringLiteral("unauthorized")}.toError()));
                 return;
             }
             CurrentUser out;
             out.user = {qs(*id), qs(textMember(user, "email").value_or(""))};
             // Only a JSON true counts; a missing member, the text "true" or the number 1 reads as
             // not anonymous.
             const auto anonymous = user.find("isAnonymous");
             out.isAnonymous =
                 anonymous != user.end() && anonymous->is_boolean() && anonymous->get<bool>();
             done(out);
         });
}

// ---- cookies of a passkey challenge

std::optional<QString> HTTPAuthTransport::cookiesOf(const HeaderList &headers) {
    // Attributes are dropped: "a=1; Path=/" followed by "b=2; HttpOnly" gives "a=1; b=2".
    QStringList pairs;
    for (const auto &[name, value] : headers) {
        if (name.compare("set-cookie", Qt::CaseInsensitive) != 0)
            continue;
        // Qt joins repeated "set-cookie" headers with line breaks; the parser splits them again.
        for (const QNetworkCookie &cookie : QNetworkCookie::parseCookies(value)) {
            // One unfit cookie refuses the whole set, since the result is sent back as a single
            // header and a stray separator would change its meaning.
            const QByteArray name = cookie.name();
            const QByteArray text = cookie.value();
            if (!foundation::header::isCookieName({name.constData(), std::size_t(name.size())}) ||
                !foundation::header::isCookieValue({text.constData(), std::size_t(text.size())}))
                return std::nullopt;
            pairs.append(QString::fromUtf8(name + '=' + text));
        }
    }
    // Without any cookies this is empty text, which differs from the missing value that marks a
    // refusal.
    return pairs.join(QStringLiteral("; "));
}

} // namespace hqxauthkit
