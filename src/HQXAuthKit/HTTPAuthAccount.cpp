// The account operations of HTTPAuthTransport: e-mail codes, passwords, the anonymous account,
// the account's sign-in methods and its deletion.
#include "HQXAuthKit/HTTPAuthTransport.h"

#include "Foundation/JsonRead.h"
#include "HQXAuthKit/HTTPAuthSupport.h"
#include "HQXAuthKit/PasskeyTime.h"

#include <tuple>

namespace hqxauthkit {

using namespace httpauth;
using nlohmann::json;

namespace {

// Turns the account operations into requests, with a promise made first and its done handed to the
// helper or callback that finishes it. Plain calls end in success or failure, session calls in a
// session, and listCall in a parsed JSON document. Two operations chain requests: resetPassword
// signs in after the change, and fetchMethods reads the user, the linked accounts and the passkeys
// in turn. The callbacks of those chains hold a copy of the transport, so they can run after the
// method has returned.
const QString kSendOTP = QStringLiteral("api/auth/email-otp/send-verification-otp");

// Elements of a list reply; anything but an array of objects is no list at all.
std::vector<json> objectsOf(const json &value) {
    if (!value.is_array())
        return {};
    // One wrong element discards the whole list instead of being skipped: [{"id":"a"}, 3] gives an
    // empty result, not one object. Callers can then read members of the elements without checking
    // their type.
    for (const json &element : value) {
        if (!element.is_object())
            return {};
    }
    return value.get<std::vector<json>>();
}

HQXPasskeyRecord passkeyOf(const json &element) {
    HQXPasskeyRecord record;
    // credentialID wins over id, so an element with credentialID "abc" and id "7" is recorded as
    // "abc". With neither, the record keeps its default credentialId and is still returned.
    if (const auto id = textMember(element, "credentialID"))
        record.credentialId = qs(*id);
    else if (const auto id = textMember(element, "id"))
        record.credentialId = qs(*id);
    if (const auto name = textMember(element, "name"))
        record.label = qs(*name);
    // A time that cannot be read becomes 0 and does not cost the user the record, so a createdAt
    // of 0 means unknown.
    if (const auto created = textMember(element, "createdAt"))
        record.createdAt = passkeyTimeSeconds(qs(*created)).value_or(0);
    return record;
}

} // namespace

// Shares its endpoint with sendResetCode; the "type" field alone decides what the code is for. A
// "sign-in" code is the one verifyEmailOTP hands in.
AuthFuture<void> HTTPAuthTransport::sendEmailOTP(const QUrl &baseURL, const QString &email) const {
    AuthFuture<void> future;
    Done<void> done;
    std::tie(future, done) = promised<void>();
    plainCall(baseURL, kSendOTP, "POST",
              AuthPayload{{"email", email.toStdString()}, {"type", "sign-in"}}, std::nullopt, done);
    return future;
}

// The "forget-password" type asks for the code that resetPassword spends. No token goes along,
// since the user is not expected to be signed in.
AuthFuture<void> HTTPAuthTransport::sendResetCode(const QUrl &baseURL, const QString &email) const {
    AuthFuture<void> future;
    Done<void> done;
    std::tie(future, done) = promised<void>();
    plainCall(baseURL, kSendOTP, "POST",
              AuthPayload{{"email", email.toStdString()}, {"type", "forget-password"}},
              std::nullopt, done);
    return future;
}

// A token, when the caller has one, travels with the sign-in request. Platform and consent leave
// the payload as headers through consentHeaders, so the body holds just the address and the code.
AuthFuture<HQXAuthSession> HTTPAuthTransport::verifyEmailOTP(const QUrl &baseURL,
                                                             const AuthPayload &payload,
                                                             const Token &token) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    // The payload holds the code as "code"; the service reads it as "otp".
    sessionCall(baseURL, QStringLiteral("api/auth/sign-in/email-otp"),
                AuthPayload{{"email", textOf(payload, "email")}, {"otp", textOf(payload, "code")}},
                token, consentHeaders(payload), std::nullopt, done);
    return future;
}

// Sends neither a token nor consent headers; registerPassword, which creates the account, does
// send consent.
AuthFuture<HQXAuthSession> HTTPAuthTransport::loginPassword(const QUrl &baseURL,
                                                            const AuthPayload &payload) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    sessionCall(baseURL, QStringLiteral("api/auth/sign-in/email"),
                AuthPayload{{"email", valueOf(payload, "email")},
                            {"password", valueOf(payload, "password")}},
                std::nullopt, {}, std::nullopt, done);
    return future;
}

// Builds the body field by field instead of passing the payload on, because its consent entries
// belong in the headers and not among the sign-up fields.
AuthFuture<HQXAuthSession> HTTPAuthTransport::registerPassword(const QUrl &baseURL,
                                                               const AuthPayload &payload) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    sessionCall(baseURL, QStringLiteral("api/auth/sign-up/email"),
                AuthPayload{{"email", valueOf(payload, "email")},
                            {"password", valueOf(payload, "password")},
                            {"name", ""}},
                std::nullopt, consentHeaders(payload), std::nullopt, done);
    return future;
}

// Makes two requests, first the reset and then an ordinary password sign-in. If the second fails,
// the caller gets an error although the password has already been changed, so the code should not
// be assumed unused after a failure.
AuthFuture<HQXAuthSession> HTTPAuthTransport::resetPassword(const QUrl &baseURL,
                                                            const AuthPayload &payload) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    // Taken out as strings of their own because the second request needs them in a callback, when
    // the payload reference may no longer be valid.
    const std::string email = textOf(payload, "email");
    const std::string password = textOf(payload, "password");
    // The callback runs after this method has returned, so it works on a copy of the transport and
    // not on this.
    const HTTPAuthTransport self = *this;
    call(baseURL, QStringLiteral("api/auth/email-otp/reset-password"), "POST",
         AuthPayload{{"email", email}, {"otp", valueOf(payload, "code")}, {"password", password}},
         std::nullopt, {}, [self, baseURL, email, password, done](foundation::Result<Reply> reply) {
             if (!reply) {
                 done(tl::unexpected(reply.error()));
                 return;
             }
             // Failures come at two levels: a result without a value means there was no usable
             // reply, while a reply that is not ok has a status and a body from which failure
             // builds the error. Both must end here, or the sign-in would run with a password that
             // was not set.
             if (!reply->ok()) {
                 done(tl::unexpected(failure(reply->status, reply->body, std::nullopt).toError()));
                 return;
             }
             // Signing in with the new password hands the caller a session at once.
             self.sessionCall(baseURL, QStringLiteral("api/auth/sign-in/email"),
                              AuthPayload{{"email", email}, {"password", password}}, std::nullopt,
                              {}, std::nullopt, done);
         });
    return future;
}

// The body is empty, since the service needs no identity for this account; consent goes in the
// headers. The token in the resulting session is what createPasskeyAccount uses to attach the
// passkey.
AuthFuture<HQXAuthSession> HTTPAuthTransport::signInAnonymous(const QUrl &baseURL,
                                                              const AuthPayload &payload) const {
    AuthFuture<HQXAuthSession> future;
    Done<HQXAuthSession> done;
    std::tie(future, done) = promised<HQXAuthSession>();
    sessionCall(baseURL, QStringLiteral("api/auth/sign-in/anonymous"), AuthPayload{}, std::nullopt,
                consentHeaders(payload), std::nullopt, done);
    return future;
}

// Passes on a parsed document of any shape and leaves it to objectsOf to decide whether it is a
// list. A body that cannot be parsed therefore ends in an error, while valid JSON that is no list
// of objects ends as an empty list in fetchMethods.
void HTTPAuthTransport::listCall(const QUrl &baseURL, const QString &path, const QString &token,
                                 Done<json> done) const {
    call(baseURL, path, "GET", std::nullopt, token, {}, [done](foundation::Result<Reply> reply) {
        if (!reply) {
            done(tl::unexpected(reply.error()));
            return;
        }
        if (!reply->ok()) {
            done(tl::unexpected(failure(reply->status, reply->body, std::nullopt).toError()));
            return;
        }
        try {
            done(foundation::json::parse(
                std::string_view(reply->body.constData(), std::size_t(reply->body.size()))));
        } catch (const foundation::json::ReadError &e) {
            done(tl::unexpected(e.toError()));
        }
    });
}

// The three requests run one after the other, each started in the callback of the one before. The
// summary is all or nothing: a failure at any step ends the future with that error, and what was
// read before is dropped.
AuthFuture<HQXAuthMethodsSummary> HTTPAuthTransport::fetchMethods(const QUrl &baseURL,
                                                                  const QString &token) const {
    AuthFuture<HQXAuthMethodsSummary> future;
    Done<HQXAuthMethodsSummary> done;
    std::tie(future, done) = promised<HQXAuthMethodsSummary>();
    const HTTPAuthTransport self = *this;
    currentUser(baseURL, token, [self, baseURL, token, done](foundation::Result<CurrentUser> who) {
        if (!who) {
            done(tl::unexpected(who.error()));
            return;
        }
        self.listCall(baseURL, QStringLiteral("api/auth/list-accounts"), token,
                      [self, baseURL, token, who = *who, done](foundation::Result<json> accounts) {
                          if (!accounts) {
                              done(tl::unexpected(accounts.error()));
                              return;
                          }
                          self.listCall(
                              baseURL, QStringLiteral("api/auth/passkey/list-user-passkeys"), token,
                              [who, accounts = *accounts, done](foundation::Result<json> passkeys) {
                                  if (!passkeys) {
                                      done(tl::unexpected(passkeys.error()));
                                      return;
                                  }
                                  HQXAuthMethodsSummary summary;
                                  summary.email = who.user.email;
                                  summary.isAnonymous = who.isAnonymous;
                                  // Accounts with the providers "credential", "google" and "apple"
                                  // give hasPassword true and the providers google and apple. An
                                  // account without a providerId is passed over, and a provider
                                  // listed twice appears twice.
                                  for (const json &account : objectsOf(accounts)) {
                                      const auto provider = textMember(account, "providerId");
                                      if (!provider)
                                          continue;
                                      // The password is a method of its own, not a linked provider.
                                      if (*provider == "credential")
                                          summary.hasPassword = true;
                                      else
                                          summary.providers.push_back(qs(*provider));
                                  }
                                  for (const json &element : objectsOf(*passkeys))
                                      summary.passkeys.push_back(passkeyOf(element));
                                  done(std::move(summary));
                              });
                      });
    });
    return future;
}

// Has no body: the token alone tells the service whose deletion the code is for.
AuthFuture<void> HTTPAuthTransport::sendDeleteOTP(const QUrl &baseURL, const QString &token) const {
    AuthFuture<void> future;
    Done<void> done;
    std::tie(future, done) = promised<void>();
    plainCall(baseURL, QStringLiteral("v1/auth/delete/send"), "POST", std::nullopt, token, done);
    return future;
}

// The payload becomes the body of the DELETE request just as the caller built it. Unlike
// verifyEmailOTP, nothing is renamed here, so the caller must use the service's own field names.
AuthFuture<void> HTTPAuthTransport::deleteAccount(const QUrl &baseURL, const AuthPayload &payload,
                                                  const QString &token) const {
    AuthFuture<void> future;
    Done<void> done;
    std::tie(future, done) = promised<void>();
    plainCall(baseURL, QStringLiteral("v1/account"), "DELETE", payload, token, done);
    return future;
}

} // namespace hqxauthkit
