// Client of the account service: registration and sign-in, sign-out, password-reset codes,
// account deletion, the upload of attempt events and the pull and push of the progress document.
// JSON over HTTP below `base`; every call is one request (two for the idempotent ones, below)
// and its answer, reported through a QFuture of a Result whose error carries an APIError (or the
// JSON reader's error for an answer that does not read). The client keeps nothing between calls.
//
// Operations run on the session's thread. Cancelling an operation's future aborts the request it
// waits for; the future then ends cancelled, without a result.
#pragma once

#include "Foundation/JsonRead.h"
#include "KQProgress/APIError.h"
#include "KQProgress/AccountRecords.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QNetworkAccessManager;

namespace simdjson::dom {
class document;
}

namespace kqprogress {

template <class T> using APIFuture = QFuture<foundation::Result<T>>;

class AccountAPI {
public:
    // The version of the terms a learner accepts by registering.
    static constexpr const char *consentVersion = "2026-11-29";
    static constexpr int kTimeoutMs = 20 * 1000;
    static constexpr int kPushTimeoutMs = 30 * 1000;
    // The largest replies taken: a longer one is abandoned as soon as it passes its cap and fails
    // with APIError {status, "response_too_large"}. The pull's answer holds the whole progress
    // document: its cap leaves that of the largest learner measured (80,000 item records of 3
    // sightings and 2,000 rounds, 32 MB) room to double.
    static constexpr qint64 kMaxReplyBytes = qint64(1) << 20;
    static constexpr qint64 kMaxEventsReplyBytes = qint64(8) << 20;
    static constexpr qint64 kMaxPullReplyBytes = qint64(64) << 20;

    AccountAPI(QUrl base, QNetworkAccessManager *session);

    const QUrl &base() const { return base_; }
    QNetworkAccessManager *session() const { return session_; }

    // The server's copy of the progress document: its version and its compact JSON text, if any
    // (with room for 64 bytes after it, for a reader that looks past the end).
    struct Pulled {
        qint64 version = 0;
        std::optional<std::string> body;
        // `body` as read when it was checked (as far as the pull's `PullCheck` says), where it
        // was: a reader may take its values from here rather than read the text again.
        std::shared_ptr<const simdjson::dom::document> parsed;
    };
    // How much of the progress document the pull checks itself before handing it on.
    enum class PullCheck {
        // All the strict reader checks: a document it refuses fails the pull with its error.
        whole,
        // The same, but a key repeated inside an object of a document handed on with `parsed`
        // is left to the reader of `parsed`, which must refuse it as the strict reader does. A
        // reader that walks the whole document anyway then does it in the same walk.
        repeatedKeysByReader,
    };

    // POST "v1/auth/register", idempotent; 201. (`register` is a C++ keyword.)
    APIFuture<AuthResult> registerAccount(const QString &email, const QString &password) const;
    // POST "v1/auth/login"; 200.
    APIFuture<AuthResult> login(const QString &email, const QString &password) const;
    // POST "v1/auth/logout" (or "logout-all"); never fails, the answer is not looked at.
    QFuture<void> logout(const QString &token, bool everywhere) const;
    // POST "v1/auth/reset/send"; 202.
    APIFuture<void> sendCode(const QString &email) const;
    // POST "v1/auth/reset", idempotent; 200.
    APIFuture<AuthResult> reset(const QString &email, const QString &code,
                                const QString &password) const;
    // DELETE "v1/account" with {"password"}, idempotent; 204.
    APIFuture<void> deleteAccount(const QString &token, const QString &password) const;
    // GET "v1/progress"; 200.
    APIFuture<Pulled> pull(const QString &token, PullCheck check = PullCheck::whole) const;
    // The answer of a pull, taken apart as `pull` does it.
    static foundation::Result<Pulled> pulledFrom(const QByteArray &body,
                                                 PullCheck check = PullCheck::whole);
    // PUT "v1/progress" with "if-match" on `version`; 200; the new version.
    APIFuture<qint64> push(const QString &token, qint64 version, const QByteArray &body) const;

    // POST "v1/events" with {"events": [...]}; 200; the answer's "stats" as item reference ->
    // record. `Event` converts to nlohmann::ordered_json; `Record` has an nlohmann reader. A
    // member of the answer that is not an object of such records fails the call.
    template <class Record, class Event>
    APIFuture<std::map<std::string, Record>> sendEvents(const QString &token,
                                                        const std::vector<Event> &events) const;

    // ---- below: the parts the operations are made of, public for tests

    using Headers = std::map<QByteArray, QByteArray>;
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    // A request ready to send: the same object is sent again by a retry.
    struct Outgoing {
        QByteArray method;
        QString path;
        QByteArray body;
        bool hasBody = false;
        std::optional<QString> token;
        Headers headers;
        int timeoutMs = kTimeoutMs;
        qint64 maxReplyBytes = kMaxReplyBytes;
    };
    // Cancels what an operation waits for; shared by its requests.
    struct Link;
    template <class T> using Done = std::function<void(foundation::Result<T>)>;

    // Builds a request: the body is `json` serialised compactly.
    static Outgoing outgoing(const QByteArray &method, const QString &path,
                             const std::optional<nlohmann::json> &json,
                             const std::optional<QString> &token, Headers headers = {});
    // `base` with the path's "/"-separated pieces appended as percent-encoded segments.
    QUrl urlFor(const QString &path) const;
    // A fresh idempotency key: a random lower-case UUID between double quotes (38 characters).
    static QByteArray idempotencyKey();

private:
    // Sends once; `done` gets the status and body, APIError::network() without a reply, or
    // {status, "response_too_large"} for a body past the request's cap.
    void call(const Outgoing &request, std::shared_ptr<Link> link, Done<Reply> done) const;
    // Sends with a fresh idempotency key; after a failure without a reply, sends the identical
    // request once more (same body, authorization and key), unless cancelled.
    void idempotent(Outgoing request, std::shared_ptr<Link> link, Done<Reply> done) const;
    // Sends the events body; the answer's body on 200.
    void events(const QString &token, const nlohmann::ordered_json &events,
                std::shared_ptr<Link> link, Done<QByteArray> done) const;

    template <class T> struct Op {
        std::shared_ptr<QPromise<foundation::Result<T>>> promise;
        std::shared_ptr<Link> link;
        void finish(foundation::Result<T> result) const {
            promise->addResult(std::move(result));
            promise->finish();
        }
    };
    template <class T> Op<T> start() const;
    std::shared_ptr<Link> linkTo(const QFuture<void> &future) const;

    QUrl base_;
    QNetworkAccessManager *session_;
};

template <class T> AccountAPI::Op<T> AccountAPI::start() const {
    Op<T> op;
    op.promise = std::make_shared<QPromise<foundation::Result<T>>>();
    op.promise->start();
    op.link = linkTo(QFuture<void>(op.promise->future()));
    return op;
}

template <class Record, class Event>
APIFuture<std::map<std::string, Record>>
AccountAPI::sendEvents(const QString &token, const std::vector<Event> &events) const {
    using Stats = std::map<std::string, Record>;
    auto op = start<Stats>();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    try {
        for (const Event &e : events)
            list.push_back(nlohmann::ordered_json(e));
    } catch (const nlohmann::json::exception &e) {
        op.finish(
            foundation::fail(foundation::ErrorKind::Invalid, std::string("events: ") + e.what()));
        return op.promise->future();
    }
    this->events(token, list, op.link, [op](foundation::Result<QByteArray> body) {
        if (!body) {
            op.finish(tl::unexpected(body.error()));
            return;
        }
        // Every member an object of records; each record read by its type's own reader.
        Stats stats;
        try {
            const auto answer =
                foundation::json::parse(std::string_view(body->constData(), body->size()));
            if (!answer.is_object())
                throw foundation::json::ReadError("expected an object");
            for (const auto &[key, member] : answer.items()) {
                if (!member.is_object())
                    throw foundation::json::ReadError(key, "expected an object");
                for (const auto &[ref, record] : member.items()) {
                    Record value = record.template get<Record>();
                    if (key == "stats")
                        stats.insert_or_assign(ref, std::move(value));
                }
            }
        } catch (const nlohmann::json::exception &e) {
            op.finish(foundation::fail(foundation::ErrorKind::Invalid,
                                       std::string("events answer: ") + e.what()));
            return;
        }
        op.finish(std::move(stats));
    });
    return op.promise->future();
}

} // namespace kqprogress
