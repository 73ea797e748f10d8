/*
 * Answers sign-in requests from accounts, tokens and codes held in memory. The constructor routes
 * requests to handle(), which tries a canned reply first, then the Google code exchange, then the
 * consent check, and then compares the path with one route after another, ending in 404. Routes
 * that need a session find their account through caller(); routes that sign someone in end in
 * session(), which issues a new token through signIn(). handle() looks at the method only for
 * v1/account. Accounts, tokens and passkeys take their numbers from one counter, `next_`.
 */
#include "support/AuthServer.h"
#include "support/JsonReplies.h"

#include <QDateTime>
#include <QStringList>
#include <QUrlQuery>

namespace testsupport {

using nlohmann::json;

namespace {

// A refusal as the service words it.
Reply refuse(int status, const char *code) {
    // The message is fixed, so tests can tell refusals apart only by status and code.
    return jsonReply(status, {{"code", code}, {"message", "refused"}});
}

// "a=1; b=2" from "set-cookie" values.
QByteArray cookieHeader(const QList<QByteArray> &setCookies) {
    QList<QByteArray> pairs;
    // Attributes after the first semicolon are dropped: "a=1; Path=/; HttpOnly" adds "a=1". The
    // list order is kept and the verify steps compare the whole text, so the same cookies in
    // another order do not match.
    for (const QByteArray &value : setCookies)
        pairs.append(value.split(';').first().trimmed());
    return pairs.join("; ");
}

} // namespace

AuthServer::AuthServer(TestServer &server) : server_(server) {
    // The handler keeps `this`, so this object must stay where it is for as long as the server can
    // call the route.
    server_.route({}, QStringLiteral("/"), [this](const Request &r) { return handle(r); });
}

QUrl AuthServer::base() const {
    return server_.url();
}

QUrl AuthServer::googleTokenURL() const {
    return server_.url(QStringLiteral("/google/token"));
}

QStringList AuthServer::requests() const {
    QStringList out;
    // mid(1) drops the leading slash: a POST to "/google/token" is listed as "POST google/token".
    for (const Request &r : server_.requests())
        out << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path.mid(1);
    return out;
}

QString AuthServer::lastSent(const QString &path, const std::string &key) const {
    const auto &all = server_.requests();
    // Walks from the newest request back. The first one with this path decides: if its body lacks
    // the key, the result is null and older requests are not tried.
    for (auto r = all.rbegin(); r != all.rend(); ++r) {
        if (r->path.mid(1) != path)
            continue;
        // Parsing without exceptions turns a malformed body into a discarded value, which fails
        // the is_object() test below.
        const json body =
            json::parse(r->body.constData(), r->body.constData() + r->body.size(), nullptr, false);
        if (body.is_object() && body.contains(key) && body[key].is_string())
            return QString::fromStdString(body[key].get<std::string>());
        return {};
    }
    return {};
}

QString AuthServer::addAccount(const QString &email, std::optional<QString> password,
                               QList<QString> providers) {
    // The shared counter leaves gaps: after account "u1" and its token "tok-u1-2", the next
    // account is "u3".
    const QString id = QStringLiteral("u%1").arg(next_++);
    accounts_[id] =
        Account{id, email, std::move(password), false, std::move(providers), json::array()};
    return id;
}

// The pointer leads into a std::map, so it survives adding or erasing other accounts and dangles
// only once this one is erased.
AuthServer::Account *AuthServer::account(const QString &id) {
    const auto it = accounts_.find(id);
    return it == accounts_.end() ? nullptr : &it->second;
}

// The match is exact, including case. Should two accounts share an address, the first in id order
// is found, and ids sort as text, so "u10" comes before "u2".
AuthServer::Account *AuthServer::accountByEmail(const QString &email) {
    for (auto &[id, account] : accounts_) {
        if (account.email == email)
            return &account;
    }
    return nullptr;
}

// Earlier tokens of the account keep working. The id is not checked; a token for an unknown id
// leads caller() to null.
QString AuthServer::signIn(const QString &id) {
    const QString token = QStringLiteral("tok-%1-%2").arg(id).arg(next_++);
    tokens_[token] = id;
    return token;
}

std::optional<QString> AuthServer::bearer(const Request &request) const {
    const QByteArray value = request.header("authorization");
    if (!value.startsWith("Bearer "))
        return std::nullopt;
    return QString::fromUtf8(value.mid(7));
}

// Null for a missing or unknown token, and also for a known token whose account was deleted, since
// deletion leaves `tokens_` alone and account() then finds nothing.
AuthServer::Account *AuthServer::caller(const Request &request) {
    const auto token = bearer(request);
    if (!token || !tokens_.contains(*token))
        return nullptr;
    return account(tokens_.value(*token));
}

// Each call issues a new token; `tokenIn_` decides only where the reply carries it.
Reply AuthServer::session(const Account &account) {
    const QString token = signIn(account.id);
    const json user{{"id", account.id.toStdString()},
                    {"email", account.email.toStdString()},
                    {"isAnonymous", account.isAnonymous}};
    json body{{"user", user}};
    Reply reply;
    switch (tokenIn_) {
    case TokenIn::header:
        reply = jsonReply(200, body);
        reply.headers.append({"set-auth-token", token.toUtf8()});
        return reply;
    case TokenIn::body:
        body["token"] = token.toStdString();
        return jsonReply(200, body);
    case TokenIn::session:
        body["session"] = {{"token", token.toStdString()}};
        return jsonReply(200, body);
    }
    return jsonReply(500, json::object());
}

Reply AuthServer::handle(const Request &request) {
    const QString path = request.path.mid(1);
    // A canned reply goes before everything else, so the request is not checked and changes no
    // account or token.
    if (canned_.contains(path))
        return canned_.value(path);
    if (path == QLatin1String("google/token")) {
        // This body is a form, not JSON, so the route is handled before the parse below. The code
        // is not used up: it can be exchanged again.
        const QUrlQuery form(QString::fromUtf8(request.body));
        const QString code = form.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        if (!google_.contains(code))
            return jsonReply(400, {{"error", "invalid_grant"}});
        return jsonReply(
            200, {{"id_token", google_.value(code).toStdString()}, {"token_type", "Bearer"}});
    }

    // An empty or malformed body gives a discarded value instead of an exception, so routes that
    // read a member directly test is_object() first.
    const json body = json::parse(request.body.constData(),
                                  request.body.constData() + request.body.size(), nullptr, false);
    const bool needsConsent = path == QLatin1String("api/auth/sign-up/email") ||
                              path == QLatin1String("api/auth/sign-in/email-otp") ||
                              path == QLatin1String("api/auth/sign-in/anonymous") ||
                              path == QLatin1String("api/auth/sign-in/social");
    // Consent is checked before any code or password, so a missing version hides other errors.
    // Password sign-in and link-social are not listed and pass without the header.
    if (needsConsent && consent_ && request.header("x-consent-version") != *consent_)
        return jsonReply(403, {{"message", "consent_required"}});

    if (path == QLatin1String("api/auth/email-otp/send-verification-otp")) {
        // No code is made here; the codes that count are those given to setEmailCode(). The
        // address is not looked up, so an unknown one succeeds too.
        const std::string type = textAt(body, "type");
        if (type != "sign-in" && type != "forget-password")
            return refuse(400, "INVALID_TYPE");
        return jsonReply(200, {{"success", true}});
    }
    if (path == QLatin1String("api/auth/sign-in/email-otp")) {
        const QString email = qtextAt(body, "email");
        // The code stays valid after use, until a test sets another for this address.
        if (!codes_.contains(email) || codes_.value(email) != qtextAt(body, "otp"))
            return refuse(400, "INVALID_OTP");
        Account *found = accountByEmail(email);
        // A correct code for a new address signs up: the account is created without a password.
        if (!found)
            found = account(addAccount(email, std::nullopt));
        return session(*found);
    }
    if (path == QLatin1String("api/auth/sign-in/email")) {
        Account *found = accountByEmail(qtextAt(body, "email"));
        // An unknown address, an account without a password and a wrong password get the same
        // refusal.
        if (!found || !found->password || *found->password != qtextAt(body, "password"))
            return refuse(401, "INVALID_EMAIL_OR_PASSWORD");
        return session(*found);
    }
    if (path == QLatin1String("api/auth/sign-up/email")) {
        const QString email = qtextAt(body, "email");
        // The address is checked before the password length, so a taken address with a short
        // password gets 422, not 400.
        if (accountByEmail(email))
            return refuse(422, "USER_ALREADY_EXISTS_USE_ANOTHER_EMAIL");
        if (qtextAt(body, "password").size() < 8)
            return refuse(400, "PASSWORD_TOO_SHORT");
        return session(*account(addAccount(email, qtextAt(body, "password"))));
    }
    if (path == QLatin1String("api/auth/email-otp/reset-password")) {
        const QString email = qtextAt(body, "email");
        Account *found = accountByEmail(email);
        // Unlike sign-in by code, a reset needs an existing account and creates none.
        if (!found || !codes_.contains(email) || codes_.value(email) != qtextAt(body, "otp"))
            return refuse(400, "INVALID_OTP");
        found->password = qtextAt(body, "password");
        return jsonReply(200, {{"success", true}});
    }
    if (path == QLatin1String("api/auth/sign-in/anonymous")) {
        // The address contains the id, so the account is added with an empty e-mail first and
        // completed afterwards: "u1" gets "temp-u1@" followed by the placeholder domain.
        const QString id = addAccount({}, std::nullopt);
        Account &created = *account(id);
        created.email = QStringLiteral("temp-%1@").arg(id) + placeholderDomain;
        created.isAnonymous = true;
        return session(created);
    }
    if (path == QLatin1String("api/auth/get-session")) {
        Account *who = caller(request);
        if (!who)
            return {401, {}, "application/json", {}};
        return jsonReply(200, {{"session", {{"userId", who->id.toStdString()}}},
                               {"user",
                                {{"id", who->id.toStdString()},
                                 {"email", who->email.toStdString()},
                                 {"isAnonymous", who->isAnonymous}}}});
    }
    if (path == QLatin1String("api/auth/list-accounts")) {
        Account *who = caller(request);
        if (!who)
            return refuse(401, "UNAUTHORIZED");
        json list = json::array();
        // The "credential" entry is derived from the password. An account made by e-mail code,
        // with no provider, gets an empty list.
        if (who->password)
            list.push_back({{"providerId", "credential"}, {"accountId", who->id.toStdString()}});
        for (const QString &provider : who->providers)
            list.push_back({{"providerId", provider.toStdString()}});
        return jsonReply(200, list);
    }
    if (path == QLatin1String("api/auth/passkey/list-user-passkeys")) {
        Account *who = caller(request);
        if (!who)
            return refuse(401, "UNAUTHORIZED");
        return jsonReply(200, who->passkeys);
    }
    if (path.startsWith(QLatin1String("api/auth/passkey/generate-"))) {
        Reply reply;
        // Only registration needs a session; any other "generate-" path gets the sign-in
        // challenge.
        if (path.endsWith(QLatin1String("register-options"))) {
            Account *who = caller(request);
            if (!who)
                return refuse(401, "UNAUTHORIZED");
            reply = jsonReply(200, {{"challenge", "cmVnaXN0ZXI"},
                                    {"rp", {{"name", "Quenwick"}, {"id", "localhost"}}},
                                    {"user",
                                     {{"id", ("h-" + who->id).toStdString()},
                                      {"name", who->email.toStdString()}}}});
        } else {
            reply = jsonReply(200, {{"challenge", "c2lnbi1pbg"}, {"rpId", "localhost"}});
        }
        // The verify steps compare against this same list, so changing it between the challenge
        // and the verify step makes the client's cookies stale.
        for (const QByteArray &value : cookies_)
            reply.headers.append({"Set-Cookie", value});
        return reply;
    }
    if (path == QLatin1String("api/auth/passkey/verify-registration")) {
        Account *who = caller(request);
        if (!who)
            return refuse(401, "UNAUTHORIZED");
        // With no challenge cookies set, this step refuses whatever the client sends.
        if (cookies_.isEmpty() || request.header("cookie") != cookieHeader(cookies_))
            return refuse(400, "CHALLENGE_NOT_FOUND");
        // The conditional yields a temporary copy, which the const reference keeps alive to the
        // end of this block.
        const json &response =
            body.is_object() && body.contains("response") ? body["response"] : json::object();
        if (textAt(response, "attestationObject").empty())
            return refuse(400, "FAILED_TO_VERIFY_REGISTRATION");
        // "credentialID" comes from the body's "id" and is what verify-authentication looks up;
        // the "pk-" id is separate.
        json passkey{{"id", "pk-" + std::to_string(next_++)},
                     {"credentialID", textAt(body, "id")},
                     {"createdAt",
                      QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}};
        if (body.is_object() && body.contains("name"))
            passkey["name"] = body["name"];
        who->passkeys.push_back(passkey);
        return jsonReply(200, passkey);
    }
    if (path == QLatin1String("api/auth/passkey/verify-authentication")) {
        if (cookies_.isEmpty() || request.header("cookie") != cookieHeader(cookies_))
            return refuse(400, "CHALLENGE_NOT_FOUND");
        const std::string id = textAt(body, "id");
        // No bearer token is needed: the credential itself picks the account, the first that holds
        // it.
        for (auto &[accountId, account] : accounts_) {
            for (const json &passkey : account.passkeys) {
                if (textAt(passkey, "credentialID") == id)
                    return session(account);
            }
        }
        return refuse(401, "PASSKEY_NOT_FOUND");
    }
    if (path == QLatin1String("api/auth/sign-in/social") ||
        path == QLatin1String("api/auth/link-social")) {
        const QString provider = qtextAt(body, "provider");
        const QString token = qtextAt(
            body.is_object() ? body.value("idToken", json::object()) : json::object(), "token");
        // For provider "google" the token must start with "google:", and mid(7) then leaves the
        // e-mail. The isEmpty() test matters because an empty provider would accept any token
        // starting with a colon.
        if (!token.startsWith(provider + QLatin1Char(':')) || provider.isEmpty())
            return refuse(401, "INVALID_TOKEN");
        const QString email = token.mid(provider.size() + 1);
        Account *who = caller(request);
        if (path == QLatin1String("api/auth/link-social")) {
            if (!who)
                return refuse(401, "UNAUTHORIZED");
            who->providers.append(provider);
            // The service answers with a token of its own; the client keeps its session.
            return jsonReply(200, {{"status", true}, {"token", "link-reply-token"}});
        }
        // An anonymous caller becomes the provider's account.
        if (who && who->isAnonymous) {
            // The account keeps its id, so its passkeys and earlier tokens stay with it. A caller
            // who is not anonymous is ignored below, and the e-mail picks the account.
            who->email = email;
            who->isAnonymous = false;
        } else {
            who = accountByEmail(email);
            if (!who)
                who = account(addAccount(email, std::nullopt));
        }
        // Repeated sign-ins must not list the provider twice.
        if (!who->providers.contains(provider))
            who->providers.append(provider);
        return session(*who);
    }
    if (path == QLatin1String("v1/auth/delete/send")) {
        if (!caller(request))
            return refuse(401, "UNAUTHORIZED");
        return jsonReply(200, {{"ok", true}});
    }
    if (path == QLatin1String("v1/account") && request.method == "DELETE") {
        Account *who = caller(request);
        if (!who)
            return refuse(401, "UNAUTHORIZED");
        // One of three proofs is enough. An account without a password cannot match by an absent
        // one, and "confirm_anonymous" must be the JSON value true; the text "true" does not
        // count.
        const bool byPassword = who->password && *who->password == qtextAt(body, "password");
        const bool byCode =
            codes_.contains(who->email) && codes_.value(who->email) == qtextAt(body, "code");
        const bool anonymous = who->isAnonymous && body.is_object() &&
                               body.value("confirm_anonymous", json()) == json(true);
        if (!byPassword && !byCode && !anonymous)
            return jsonReply(400, {{"error", "confirmation_required"}});
        // The id is copied because erasing the account destroys what `who` points to.
        const QString id = who->id;
        deletedIds_.append(id);
        accounts_.erase(id);
        return jsonReply(200, {{"ok", true}});
    }
    return {404, "not found", "text/plain", {}};
}

} // namespace testsupport
