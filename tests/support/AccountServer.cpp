/*
 * Plays an account service in memory, behind a path prefix on a test server: sign-up, login,
 * password reset, logout, deletion, versioned progress and event batches. A request passes through
 * handle, which runs the path's hook, gets the reply from answer, then runs the path's held hook.
 * answer prefers a queued reply, then one stored under the idempotency key, and only then lets
 * serve act on the users, tokens and progress. Tests change the same state through the setters, so
 * those changes show in later replies.
 */
#include "support/AccountServer.h"
#include "support/JsonReplies.h"

namespace testsupport {

using nlohmann::json;

namespace {

Reply errorReply(int status, const char *code) {
    return jsonReply(status, {{"error", code}});
}

json bodyOf(const Request &r) {
    // Parsing without exceptions: a broken or empty body becomes a discarded value, which routes
    // can test for.
    return json::parse(r.body.constData(), r.body.constData() + r.body.size(), nullptr, false);
}

} // namespace

AccountServer::AccountServer(TestServer &server, QString basePath)
    : server_(server), basePath_(std::move(basePath)) {
    // The handler keeps `this`, so this object must stay alive as long as the server may call it.
    server_.route({}, basePath_ + '/', [this](const Request &r) { return handle(r); });
}

QUrl AccountServer::base() const {
    return server_.url(basePath_);
}

QString AccountServer::newToken(const QString &userId) {
    // Users and tokens draw on one counter, so no number is used twice. With the counter at 5,
    // addUser makes user "u5" and token "tok-u5-6".
    const QString token = QStringLiteral("tok-%1-%2").arg(userId).arg(nextId_++);
    tokens_[token] = userId;
    return token;
}

QString AccountServer::addUser(const QString &email, const QString &password) {
    const QString id = QStringLiteral("u%1").arg(nextId_++);
    users_.push_back({id, email, password});
    return newToken(id);
}

// Returns a copy, so changing the result does not change the stored user.
std::optional<AccountServer::User> AccountServer::userByEmail(const QString &email) const {
    for (const auto &u : users_)
        if (u.email == email)
            return u;
    return std::nullopt;
}

void AccountServer::setProgress(std::optional<json> progress, qint64 version) {
    progress_ = std::move(progress);
    version_ = version;
}

// Raising the version makes a client's copy stale: after going from 3 to 4, a PUT that still names
// 3 gets 412.
void AccountServer::pushFromElsewhere(const json &progress) {
    progress_ = progress;
    ++version_;
}

std::optional<QString> AccountServer::userOf(const Request &r) const {
    const QByteArray auth = r.header("authorization");
    if (!auth.startsWith("Bearer "))
        return std::nullopt;
    // "Bearer " is seven characters long; the rest is the token.
    const QString token = QString::fromUtf8(auth.mid(7));
    if (!tokens_.contains(token))
        return std::nullopt;
    return tokens_.value(token);
}

Reply AccountServer::handle(const Request &r) {
    // Drops the prefix and its slash: with "/api", "/api/v1/progress" becomes "v1/progress", the
    // form hooks and routes are keyed by.
    const QString path = r.path.mid(basePath_.size() + 1);
    // Runs before the reply is made, so state it changes is seen by the reply.
    if (auto hook = hooks_.find(path); hook != hooks_.end())
        (*hook)(r);
    Reply reply = answer(path, r);
    // The reply is already built here, so what this hook changes shows only in later requests.
    if (auto hold = held_.find(path); hold != held_.end()) {
        const auto hook = *hold; // the hook may replace itself
        hook(r);
    }
    return reply;
}

Reply AccountServer::answer(const QString &path, const Request &r) {
    // Queued replies are used once each, in order, and skip both the token check and the
    // idempotency store. A retry with the same key can therefore still reach serve.
    if (auto canned = canned_.find(path); canned != canned_.end() && !canned->empty()) {
        Reply reply = canned->front();
        canned->pop_front();
        return reply;
    }
    const QByteArray key = r.header("idempotency-key");
    // A repeated key gets the first reply again, errors included, and serve does not run. A
    // repeated PUT thus does not raise the version twice.
    if (!key.isEmpty() && idempotent_.contains(key))
        return idempotent_.value(key);
    Reply reply = serve(path, r);
    if (!key.isEmpty())
        idempotent_[key] = reply;
    return reply;
}

Reply AccountServer::serve(const QString &path, const Request &r) {
    const json body = bodyOf(r);
    auto session = [this](const User &u) {
        return json{{"token", newToken(u.id).toStdString()},
                    {"user", {{"id", u.id.toStdString()}, {"email", u.email.toStdString()}}}};
    };
    if (r.method == "POST" && path == QLatin1String("v1/auth/register")) {
        const QString email = qtextAt(body, "email");
        if (email.isEmpty() || qtextAt(body, "password").isEmpty())
            return errorReply(400, "invalid_request");
        if (userByEmail(email))
            return errorReply(409, "email_taken");
        // The token made here is not sent; session makes another for the reply.
        addUser(email, qtextAt(body, "password"));
        return jsonReply(201, session(*userByEmail(email)));
    }
    if (r.method == "POST" && path == QLatin1String("v1/auth/login")) {
        const auto user = userByEmail(qtextAt(body, "email"));
        if (!user || user->password != qtextAt(body, "password"))
            return errorReply(401, "invalid_credentials");
        return jsonReply(200, session(*user));
    }
    if (r.method == "POST" && path == QLatin1String("v1/auth/reset/send"))
        return jsonReply(202, json::object());
    if (r.method == "POST" && path == QLatin1String("v1/auth/reset")) {
        const auto user = userByEmail(qtextAt(body, "email"));
        if (!user || qtextAt(body, "code") != QLatin1String("123456"))
            return errorReply(400, "invalid_code");
        // `user` is a copy, so the new password has to be written to the entry in users_.
        for (auto &u : users_)
            if (u.id == user->id)
                u.password = qtextAt(body, "password");
        return jsonReply(200, session(*user));
    }

    // Routes above work without a token; everything below needs a known one, so an unknown path
    // gets 401 without it and 404 with it.
    const auto userId = userOf(r);
    if (!userId)
        return errorReply(401, "unauthorized");
    if (r.method == "POST" && path.startsWith(QLatin1String("v1/auth/logout"))) {
        const QString token = QString::fromUtf8(r.header("authorization").mid(7));
        tokens_.remove(token);
        return {204, {}, "application/json", {}};
    }
    if (r.method == "DELETE" && path == QLatin1String("v1/account")) {
        for (auto it = users_.begin(); it != users_.end(); ++it) {
            if (it->id != *userId)
                continue;
            if (it->password != qtextAt(body, "password"))
                return errorReply(403, "invalid_password");
            deleted_[it->email] = true;
            // erase invalidates the iterator, so the loop must be left at once.
            users_.erase(it);
            return {204, {}, "application/json", {}};
        }
        return errorReply(404, "not_found");
    }
    if (r.method == "GET" && path == QLatin1String("v1/progress"))
        return jsonReply(200, {{"version", version_}, {"progress", progress_.value_or(nullptr)}});
    if (r.method == "PUT" && path == QLatin1String("v1/progress")) {
        // The version must come in quotes, as "3" for version 3. A missing header fails too, and
        // this check comes before the one on the body.
        if (r.header("if-match") != '"' + QByteArray::number(version_) + '"')
            return errorReply(412, "version_conflict");
        if (body.is_discarded())
            return errorReply(400, "invalid_json");
        progress_ = body;
        ++version_;
        return jsonReply(200, {{"version", version_}});
    }
    if (r.method == "POST" && path == QLatin1String("v1/events")) {
        if (!body.is_object() || !body.contains("events") || !body["events"].is_array())
            return errorReply(400, "invalid_request");
        batches_.push_back(body["events"]);
        json stats = json::object();
        for (const auto &e : body["events"]) {
            const QString ref = qtextAt(e, "ref");
            // Stats are keyed by ref, so events with the same ref share one entry. A ref with no
            // prepared stats gets the default.
            stats[ref.toStdString()] =
                stats_.value(ref, json{{"n", 1}, {"m", 0}, {"d", 0.0}, {"h", json::array()}});
        }
        return jsonReply(200, {{"stats", stats}});
    }
    return errorReply(404, "not_found");
}

} // namespace testsupport
