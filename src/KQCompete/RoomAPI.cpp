/*
 * Builds the room service's addresses and runs its two HTTP calls, each reported through a future.
 * A call starts a promise, sends its request and hands the reply to collect(), which ends in
 * exactly one of two callbacks: one reads the answer, the other stores a RoomAPIError. These
 * callbacks hold the promise and not the RoomAPI object, so a running call does not depend on that
 * object staying alive. Replies arrive through the event loop, so blocking its thread on the
 * future would keep the answer from arriving.
 */
#include "KQCompete/RoomAPI.h"

#include "Foundation/HeaderText.h"
#include "Foundation/JsonRead.h"
#include "Foundation/ReplyBody.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace kqcompete {

namespace {

using Done = std::function<void(int status, const QByteArray &body)>;
using Failed = std::function<void(RoomAPIError)>;

// Every byte outside RFC 3986's unreserved set is percent-encoded.
QByteArray encoded(const QString &text) {
    return QUrl::toPercentEncoding(text);
}

// Collects the answer up to RoomAPI::maxBodyBytes; `done` gets any HTTP status with its body.
void collect(QNetworkReply *reply, Done done, Failed failed) {
    auto body = foundation::net::capBody(reply, RoomAPI::maxBodyBytes);
    // The reply is also the context object, so the connection and the captured callbacks go away
    // with it.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, done, failed] {
        reply->deleteLater();
        // Tested before the status, so a body that the cap rejects is TooLarge whatever status
        // came with it.
        if (!body->complete(reply)) {
            failed(RoomAPIError(RoomAPIError::Kind::TooLarge,
                                QStringLiteral("answer %1").arg(body->why())));
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status means that no HTTP answer arrived. An error status such as 404 is still an
        // answer and goes to `done`, which decides what it means.
        if (!status.isValid()) {
            failed(RoomAPIError(RoomAPIError::Kind::Transport, reply->errorString()));
            return;
        }
        done(status.toInt(), body->take());
    });
}

// The promise is started here so that the future is already running when the caller gets it. It is
// shared because QPromise can only be moved, while std::function needs captures it can copy.
template <class T> std::shared_ptr<QPromise<T>> started() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <class T> Failed failInto(std::shared_ptr<QPromise<T>> promise) {
    return [promise](RoomAPIError e) {
        // The exception has to be stored before finish(), which releases whoever waits on the
        // future; results set after that are ignored.
        promise->setException(std::make_exception_ptr(std::move(e)));
        promise->finish();
    };
}

QNetworkRequest requestFor(const QUrl &url, int timeoutMs, const std::optional<QString> &token) {
    QNetworkRequest req(url);
    req.setTransferTimeout(timeoutMs);
    // The bearer token must not follow a redirect to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    // A token that could split the header is not sent.
    if (const auto auth = token ? foundation::header::bearer(*token) : std::nullopt)
        req.setRawHeader("authorization", *auth);
    return req;
}

} // namespace

// The session is borrowed and never deleted here. It may be null, in which case both calls fail
// with a Transport error.
RoomAPI::RoomAPI(QUrl base, QNetworkAccessManager *session)
    : base_(std::move(base)), session_(session) {}

QUrl RoomAPI::urlFor(const QStringList &segments) const {
    // Joins on the encoded text, so escapes already in the base are not decoded and encoded again.
    // Trailing slashes go first: a base path of "/api//" with "v1" and "rooms" gives
    // "/api/v1/rooms".
    QUrl url = base_.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    QByteArray text = url.toEncoded();
    while (text.endsWith('/'))
        text.chop(1);
    // Encoding each segment separately keeps a slash inside one from splitting the path: "a/b"
    // becomes "a%2Fb".
    for (const QString &segment : segments)
        text += '/' + encoded(segment);
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QUrl RoomAPI::joinURL(const QString &code, const QString &password) const {
    QUrl url = urlFor({QStringLiteral("join"), code});
    if (!password.isEmpty())
        url.setFragment(QString::fromLatin1("pw=" + encoded(password)), QUrl::StrictMode);
    return url;
}

QUrl RoomAPI::socketURL(const QString &code, const QString &pid, const QString &name,
                        const QString &password, bool view) const {
    QUrl url = urlFor({QStringLiteral("v1"), QStringLiteral("rooms"), code, QStringLiteral("ws")});
    url.setScheme(QStringLiteral("wss"));
    // Values are encoded before joining, so "a&b" travels as "a%26b" and cannot start a new
    // parameter. An empty password still sends "pw=".
    QByteArray query =
        "pid=" + encoded(pid) + "&name=" + encoded(name) + "&pw=" + encoded(password);
    if (view)
        query += "&view=1";
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QFuture<QString> RoomAPI::create(const QString &token, const QString &title,
                                 const QString &password, const QStringList &segs) const {
    auto promise = started<QString>();
    const Failed failed = failInto(promise);
    // Reported through the future and not thrown, so callers handle this like any other failed
    // call.
    if (!session_) {
        failed(RoomAPIError(RoomAPIError::Kind::Transport, QStringLiteral("no network session")));
        return promise->future();
    }
    // Starting from an explicit array makes an empty list go out as [] and not as null.
    nlohmann::json chunks = nlohmann::json::array();
    for (const QString &seg : segs)
        chunks.push_back(seg.toStdString());
    const nlohmann::json body = {{"title", title.toStdString()},
                                 {"password", password.toStdString()},
                                 {"segs", std::move(chunks)}};
    QNetworkRequest req =
        requestFor(urlFor({QStringLiteral("v1"), QStringLiteral("rooms")}), createTimeoutMs, token);
    // Sent without a content-type. Qt's post() would add a form content-type of its own; the
    // same method named as a custom verb leaves the headers as they are.
    QNetworkReply *reply = session_->sendCustomRequest(req, QByteArrayLiteral("POST"),
                                                       QByteArray::fromStdString(body.dump()));
    collect(
        reply,
        [promise, failed](int status, const QByteArray &answer) {
            const RoomAPIError bad(RoomAPIError::Kind::BadServerResponse,
                                   QStringLiteral("bad server response"));
            if (status != 201) {
                failed(bad);
                return;
            }
            nlohmann::json parsed;
            // The error is caught here because an exception must not leave a Qt signal handler,
            // and the future would never receive it.
            try {
                parsed = foundation::json::parse(
                    std::string_view(answer.constData(), std::size_t(answer.size())));
            } catch (const foundation::json::ReadError &e) {
                failed(RoomAPIError(RoomAPIError::Kind::Json, QString::fromUtf8(e.what())));
                return;
            }
            // find() is used only on an object; the check is repeated below because end() alone
            // stands for both cases. [] and {"code": 5} are valid JSON and end as
            // BadServerResponse, while a body that does not parse ends as Json.
            const auto code = parsed.is_object() ? parsed.find("code") : parsed.end();
            if (!parsed.is_object() || code == parsed.end() || !code->is_string()) {
                failed(bad);
                return;
            }
            promise->addResult(QString::fromStdString(code->get<std::string>()));
            promise->finish();
        },
        failed);
    return promise->future();
}

QFuture<Board> RoomAPI::board(const std::optional<QString> &token) const {
    auto promise = started<Board>();
    const Failed failed = failInto(promise);
    if (!session_) {
        failed(RoomAPIError(RoomAPIError::Kind::Transport, QStringLiteral("no network session")));
        return promise->future();
    }
    // Without a token the request goes out with no authorization header.
    QNetworkReply *reply = session_->get(requestFor(
        urlFor({QStringLiteral("v1"), QStringLiteral("leaderboard")}), boardTimeoutMs, token));
    collect(
        reply,
        [promise, failed](int, const QByteArray &answer) {
            // The status is not looked at: an error page fails because it is not a Board.
            auto board = decodeBoard(std::string_view(answer.constData(), answer.size()));
            if (!board) {
                failed(RoomAPIError(RoomAPIError::Kind::Decoding,
                                    QString::fromStdString(board.error().text)));
                return;
            }
            promise->addResult(std::move(*board));
            promise->finish();
        },
        failed);
    return promise->future();
}

} // namespace kqcompete
