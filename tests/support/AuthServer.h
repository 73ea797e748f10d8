// A stand-in sign-in service on a TestServer, with accounts kept in memory:
//   POST api/auth/email-otp/send-verification-otp, api/auth/sign-in/email-otp,
//        api/auth/sign-in/email, api/auth/sign-up/email, api/auth/email-otp/reset-password,
//        api/auth/sign-in/anonymous, api/auth/sign-in/social, api/auth/link-social,
//        api/auth/passkey/verify-registration, api/auth/passkey/verify-authentication,
//        v1/auth/delete/send
//   GET  api/auth/get-session, api/auth/list-accounts, api/auth/passkey/list-user-passkeys,
//        api/auth/passkey/generate-register-options, .../generate-authenticate-options
//   DELETE v1/account
// and a Google token endpoint (POST google/token, a form) that turns known codes into
// identity tokens. Identity tokens read "<provider>:<email>".
//
// Session replies carry the token in the "set-auth-token" header, in the body's "token" or in
// "session"."token", as set. Refusals carry the service's "code" (INVALID_OTP, ...). Passkey
// challenges set cookies that the verify steps must send back in "cookie". Any route can be
// made to answer a canned reply instead.
#pragma once

#include "support/TestServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace testsupport {

class AuthServer {
public:
    enum class TokenIn { header, body, session };

    struct Account {
        QString id;
        QString email;
        std::optional<QString> password;
        bool isAnonymous = false;
        QList<QString> providers; // besides "credential", which follows `password`
        nlohmann::json passkeys = nlohmann::json::array();
    };

    static inline const QString placeholderDomain = QStringLiteral("passkey.quenwick.invalid");

    explicit AuthServer(TestServer &server);

    // The service root and the token endpoint on the local server.
    QUrl base() const;
    QUrl googleTokenURL() const;

    void setTokenIn(TokenIn where) { tokenIn_ = where; }

    // Adds an account; gives its id.
    QString addAccount(const QString &email, std::optional<QString> password,
                       QList<QString> providers = {});
    Account *account(const QString &id);
    Account *accountByEmail(const QString &email);
    // A fresh bearer token of the account.
    QString signIn(const QString &id);

    // The code that the e-mail of `email` would carry.
    void setEmailCode(const QString &email, const QString &code) { codes_[email] = code; }
    // A Google authorization code and the identity token it is exchanged for.
    void setGoogleCode(const QString &code, const QString &idToken) { google_[code] = idToken; }
    // "set-cookie" header values of every passkey challenge, one header each.
    void setChallengeCookies(QList<QByteArray> values) { cookies_ = std::move(values); }
    // When set, sign-up, code, anonymous and social sign-ins need this "x-consent-version".
    void requireConsent(std::optional<QByteArray> version) { consent_ = std::move(version); }

    // `path` relative to the root ("api/auth/sign-in/email") answers `reply` from now on.
    void answer(const QString &path, Reply reply) { canned_[path] = std::move(reply); }

    bool deleted(const QString &id) const { return deletedIds_.contains(id); }

    // What the service was asked, in order, as "METHOD path" (path relative to the root).
    QStringList requests() const;
    // The text `key` of the JSON body of the last request to `path`; null when there was no such
    // request or its body has no such text.
    QString lastSent(const QString &path, const std::string &key) const;

private:
    Reply handle(const Request &request);
    Reply session(const Account &account);
    std::optional<QString> bearer(const Request &request) const;
    Account *caller(const Request &request);

    TestServer &server_;
    TokenIn tokenIn_ = TokenIn::header;
    std::map<QString, Account> accounts_;
    QHash<QString, QString> tokens_; // token -> account id
    QHash<QString, QString> codes_;
    QHash<QString, QString> google_;
    QList<QByteArray> cookies_{"a=1; Path=/; HttpOnly", "b=2; Path=/"};
    std::optional<QByteArray> consent_;
    QHash<QString, Reply> canned_;
    QList<QString> deletedIds_;
    int next_ = 1;
};

} // namespace testsupport
