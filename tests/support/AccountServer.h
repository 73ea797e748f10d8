// A stand-in account service on a TestServer, kept in memory, under `basePath`:
//   POST v1/auth/register (201), v1/auth/login, v1/auth/logout, v1/auth/logout-all,
//        v1/auth/reset/send (202), v1/auth/reset, v1/events
//   DELETE v1/account (204, {"password"})
//   GET/PUT v1/progress: a versioned store; a PUT whose "if-match" is not the current version
//        in double quotes gets 412 {"error": "version_conflict"}
// Calls that need a session answer 401 {"error": "unauthorized"} without a known bearer token.
// A repeated "idempotency-key" gets the stored answer of its first request. Events are kept
// per batch; their answer's "stats" holds a record per event ref (see `stat`). Any path can
// answer a canned reply, and test code can run before a path answers.
#pragma once

#include "support/TestServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace testsupport {

class AccountServer {
public:
    struct User {
        QString id;
        QString email;
        QString password;
    };

    AccountServer(TestServer &server, QString basePath = "/account");

    QUrl base() const;

    // Adds a user; gives a fresh bearer token for it.
    QString addUser(const QString &email, const QString &password);
    std::optional<User> userByEmail(const QString &email) const;
    // A bearer token the sign-in service issued for the user `userId` counts here too (the two
    // services are one server).
    void acceptToken(const QString &token, const QString &userId) { tokens_[token] = userId; }
    // Every token of the user stops working (as after an expired session).
    void revokeTokens() { tokens_.clear(); }

    // The stored progress document (none: never pushed) and its version.
    void setProgress(std::optional<nlohmann::json> progress, qint64 version);
    const std::optional<nlohmann::json> &progress() const { return progress_; }
    qint64 version() const { return version_; }
    // Pushes a document as another device would: the version goes up by one.
    void pushFromElsewhere(const nlohmann::json &progress);

    // Batches of events received by v1/events, in order.
    const std::vector<nlohmann::json> &eventBatches() const { return batches_; }
    // The record answered for `ref`; by default {"n": 1, "m": 0, "d": 0, "h": []}.
    void setStat(const QString &ref, nlohmann::json stat) { stats_[ref] = std::move(stat); }

    // `path` relative to the base ("v1/progress"): the next answers, first queued first; after
    // them the service answers again.
    void answerNext(const QString &path, Reply reply) { canned_[path].push_back(std::move(reply)); }
    // Runs before every answer of `path` (for instance to change state while a request is out).
    void beforeAnswer(const QString &path, std::function<void(const Request &)> hook) {
        hooks_[path] = std::move(hook);
    }

    // Runs once the answer of `path` is made and before it goes (an answer held on its way while
    // the learner goes on).
    void holdAnswer(const QString &path, std::function<void(const Request &)> hook) {
        held_[path] = std::move(hook);
    }

    bool deleted(const QString &email) const { return deleted_.contains(email); }

private:
    Reply handle(const Request &request);
    Reply answer(const QString &path, const Request &request);
    Reply serve(const QString &path, const Request &request);
    std::optional<QString> userOf(const Request &request) const;
    QString newToken(const QString &userId);

    TestServer &server_;
    QString basePath_;
    std::vector<User> users_;
    QHash<QString, QString> tokens_; // token -> user id
    QHash<QByteArray, Reply> idempotent_;
    std::optional<nlohmann::json> progress_;
    qint64 version_ = 0;
    std::vector<nlohmann::json> batches_;
    QHash<QString, nlohmann::json> stats_;
    QHash<QString, std::deque<Reply>> canned_;
    QHash<QString, std::function<void(const Request &)>> hooks_;
    QHash<QString, std::function<void(const Request &)>> held_;
    QHash<QString, bool> deleted_;
    int nextId_ = 1;
};

} // namespace testsupport
