// The feedback service's routes on a TestServer, with its state in memory:
//   POST <base>/v1/feedback                 201 receipt; the payload is kept
//   GET  <base>/v1/surveys?...              the fixture feed, the owner's answered ids and balance
//   POST <base>/v1/surveys/<id>/responses   201 with a reward on the first answer of an owner,
//                                           409 {"error":"already_submitted"} after that
//   GET  <base>/v1/credits?...              balance and grants
//   POST <base>/v1/credits/link             moves the device's answers and credits to the user
// The owner of a request is its user_id when given, else its device_id. A path can be forced to
// answer another status or body, and a bearer token can be required.
#pragma once

#include "support/TestServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace testsupport {

class FeedbackServer {
public:
    // `feed`: a JSON array of surveys, served as they are.
    FeedbackServer(TestServer &server, QByteArray feed, QString basePath = "/fb");

    // http://127.0.0.1:<port><basePath>
    QUrl base() const;

    void setFeed(QByteArray feed) { feed_ = std::move(feed); }
    // When set, requests without "authorization: Bearer <token>" get 401.
    void requireToken(std::optional<QByteArray> token) { token_ = std::move(token); }
    // `path` is relative to the base and decoded ("v1/surveys", "v1/surveys/s1/responses").
    void force(const QString &path, int status, QByteArray body = {},
               QByteArray contentType = "application/json");
    void clearForced() { forced_.clear(); }

    // Owner keys: "user:<id>" or "device:<id>".
    qint64 balance(const QString &owner) const;
    const std::vector<nlohmann::json> &feedbackItems() const { return feedback_; }
    const std::vector<nlohmann::json> &surveyAnswers() const { return answers_; }

private:
    struct Account {
        qint64 balance = 0;
        std::set<std::string> answered;
        nlohmann::json grants = nlohmann::json::array();
    };

    Reply handle(const Request &request);
    Reply feedback(const Request &request);
    Reply surveys(const Request &request);
    Reply respond(const Request &request, const QString &surveyId);
    Reply credits(const Request &request);
    Reply link(const Request &request);
    static QString ownerOf(const QString &userId, const QString &deviceId);

    TestServer &server_;
    QByteArray feed_;
    QString basePath_;
    std::optional<QByteArray> token_;
    QHash<QString, Reply> forced_;
    std::map<QString, Account> accounts_;
    std::vector<nlohmann::json> feedback_;
    std::vector<nlohmann::json> answers_;
    int nextId_ = 1;
};

} // namespace testsupport
