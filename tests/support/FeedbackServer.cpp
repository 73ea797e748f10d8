/*
 * Imitates a feedback and survey-credit service in memory. Every request under the base path
 * enters handle(), which tries forced answers, then the token, then the routes. The survey and
 * credit routes share accounts_, keyed by owner: answering a survey adds credits and grants to an
 * account, and linking folds a device's account into a user's. Feedback and survey responses draw
 * their numbers from the same nextId_.
 */
#include "support/FeedbackServer.h"
#include "support/JsonReplies.h"

#include <QUrlQuery>

namespace testsupport {

namespace {

Reply error(int status, const char *code) {
    return jsonReply(status, {{"error", code}});
}

std::optional<nlohmann::json> bodyObject(const Request &r) {
    // Parsing without exceptions turns bad JSON into a discarded value, which isn't an object
    // either, so one test refuses both broken text and other JSON types.
    auto doc = nlohmann::json::parse(r.body.toStdString(), nullptr, false);
    if (!doc.is_object())
        return std::nullopt;
    return doc;
}

} // namespace

FeedbackServer::FeedbackServer(TestServer &server, QByteArray feed, QString basePath)
    : server_(server), feed_(std::move(feed)), basePath_(std::move(basePath)) {
    // The handler captures this, so this object must outlive any request the server passes on.
    server_.route({}, basePath_ + "/", [this](const Request &r) { return handle(r); });
}

QUrl FeedbackServer::base() const {
    return server_.url(basePath_);
}

void FeedbackServer::force(const QString &path, int status, QByteArray body,
                           QByteArray contentType) {
    // The key is relative to the base and has no leading slash, as in "v1/credits"; forcing a path
    // again replaces its earlier answer.
    forced_.insert(path, Reply{status, std::move(body), std::move(contentType), {}, 0});
}

qint64 FeedbackServer::balance(const QString &owner) const {
    // Looks up without creating, so asking for a balance never opens an account.
    const auto it = accounts_.find(owner);
    return it == accounts_.end() ? 0 : it->second.balance;
}

QString FeedbackServer::ownerOf(const QString &userId, const QString &deviceId) {
    // A user id wins over a device id: "u1" with "d1" gives "user:u1", and "d1" alone gives
    // "device:d1". The prefixes keep equal ids of the two kinds apart.
    return userId.isEmpty() ? "device:" + deviceId : "user:" + userId;
}

Reply FeedbackServer::handle(const Request &r) {
    // Skips the base and its slash: with "/api", "/api/v1/credits" becomes "v1/credits".
    const QString path = r.path.mid(basePath_.size() + 1);
    // Comes before the token and method checks, so a forced answer is given to any request for the
    // path.
    if (auto it = forced_.find(path); it != forced_.end())
        return *it;
    if (token_ && r.header("authorization") != "Bearer " + *token_)
        return error(401, "unauthorized");

    if (r.method == "POST" && path == "v1/feedback")
        return feedback(r);
    if (r.method == "GET" && path == "v1/surveys")
        return surveys(r);
    if (r.method == "GET" && path == "v1/credits")
        return credits(r);
    if (r.method == "POST" && path == "v1/credits/link")
        return link(r);
    // The survey id is one encoded segment: read it from the path as sent.
    const QByteArray prefix = basePath_.toUtf8() + "/v1/surveys/";
    const QByteArray suffix = "/responses";
    if (r.method == "POST" && r.rawPath.startsWith(prefix) && r.rawPath.endsWith(suffix)) {
        const QByteArray segment =
            r.rawPath.mid(prefix.size(), r.rawPath.size() - prefix.size() - suffix.size());
        // A plain slash means more than one segment. An encoded one passes and is decoded
        // afterwards, so "a%2Fb" reaches respond() as "a/b".
        if (!segment.contains('/'))
            return respond(r, QString::fromUtf8(QByteArray::fromPercentEncoding(segment)));
    }
    return error(404, "not_found");
}

Reply FeedbackServer::feedback(const Request &r) {
    const auto body = bodyObject(r);
    if (!body)
        return error(400, "bad_request");
    feedback_.push_back(*body);
    const auto attachments = body->find("attachments");
    // Missing attachments, or ones that aren't an array, count as 0.
    const int saved = attachments != body->end() && attachments->is_array()
                          ? static_cast<int>(attachments->size())
                          : 0;
    // One number gives both id and time, so with n = 3 the reply has "fb-3" and 1700000003, and
    // later entries get later times.
    const int n = nextId_++;
    return jsonReply(201, {{"id", "fb-" + std::to_string(n)},
                           {"status", "received"},
                           {"created_at", 1'700'000'000 + n},
                           {"attachments_saved", saved}});
}

Reply FeedbackServer::surveys(const Request &r) {
    const QUrlQuery query(QString::fromUtf8(r.rawQuery));
    const QString owner = ownerOf(query.queryItemValue("user_id", QUrl::FullyDecoded),
                                  query.queryItemValue("device_id", QUrl::FullyDecoded));
    // Opens an account for an owner not seen before, so the reply needs no special case.
    const Account &account = accounts_[owner];
    auto feed = nlohmann::json::parse(feed_.toStdString(), nullptr, false);
    if (!feed.is_array())
        return error(500, "bad_fixture");
    return jsonReply(200, {{"surveys", feed},
                           {"completed_survey_ids", account.answered},
                           {"credit_balance", account.balance}});
}

Reply FeedbackServer::respond(const Request &r, const QString &surveyId) {
    const auto body = bodyObject(r);
    if (!body)
        return error(400, "bad_request");
    const auto feed = nlohmann::json::parse(feed_.toStdString(), nullptr, false);
    const nlohmann::json *survey = nullptr;
    // Doesn't stop at a match, so the last survey with the id is used. The pointer leads into
    // feed, which must stay alive until the reward is read.
    for (const auto &s : feed)
        if (s.is_object() && qtextAt(s, "id") == surveyId)
            survey = &s;
    if (!survey)
        return error(404, "not_found");

    Account &account = accounts_[ownerOf(qtextAt(*body, "user_id"), qtextAt(*body, "device_id"))];
    // Each owner can answer a survey once. The refusal comes before anything else is recorded, so
    // a repeat changes neither the answers, the balance nor the numbering.
    if (!account.answered.insert(surveyId.toStdString()).second)
        return error(409, "already_submitted");
    answers_.push_back(*body);
    const int n = nextId_++;
    nlohmann::json result{{"response_id", "resp-" + std::to_string(n)}};
    // A survey without reward_credits counts as 0 and brings no grant.
    const qint64 credits = survey->value("reward_credits", qint64(0));
    if (credits > 0) {
        // Added before the reply is built, so it reports the new balance: 5 plus a reward of 10 at
        // n = 4 gives 15, "grant-4" and "sig-grant-4".
        account.balance += credits;
        const std::string grantId = "grant-" + std::to_string(n);
        const std::string signature = "sig-" + grantId;
        account.grants.push_back({{"id", grantId},
                                  {"source_type", "survey"},
                                  {"source_id", surveyId.toStdString()},
                                  {"credits", credits},
                                  {"signature", signature},
                                  {"created_at", 1'700'000'000 + n}});
        result["reward"] = {{"grant_id", grantId},
                            {"credits", credits},
                            {"balance", account.balance},
                            {"signature", signature}};
    }
    // Sent with or without a reward.
    result["credit_balance"] = account.balance;
    return jsonReply(201, result);
}

Reply FeedbackServer::credits(const Request &r) {
    const QUrlQuery query(QString::fromUtf8(r.rawQuery));
    const Account &account =
        accounts_[ownerOf(query.queryItemValue("user_id", QUrl::FullyDecoded),
                          query.queryItemValue("device_id", QUrl::FullyDecoded))];
    return jsonReply(200, {{"balance", account.balance}, {"grants", account.grants}});
}

Reply FeedbackServer::link(const Request &r) {
    const auto body = bodyObject(r);
    // An empty user id is refused, since ownerOf() would turn it into a device key.
    if (!body || qtextAt(*body, "user_id").isEmpty())
        return error(400, "bad_request");
    // The reference outlives the erase below, because the two keys have different prefixes and so
    // name different accounts.
    Account &user = accounts_[ownerOf(qtextAt(*body, "user_id"), {})];
    const QString deviceOwner = ownerOf({}, qtextAt(*body, "device_id"));
    if (auto it = accounts_.find(deviceOwner); it != accounts_.end()) {
        user.balance += it->second.balance;
        // Surveys answered under both owners merge into one entry, while balances and grants are
        // added in full: 10 and 5 make 15.
        user.answered.insert(it->second.answered.begin(), it->second.answered.end());
        for (const auto &grant : it->second.grants)
            user.grants.push_back(grant);
        // With the device's account gone, linking again adds nothing twice.
        accounts_.erase(it);
    }
    return jsonReply(200, {{"balance", user.balance}});
}

} // namespace testsupport
