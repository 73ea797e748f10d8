// A sign-in store over the real HTTP transport and the local sign-in service, with a fake
// platform coordinator and its prompt flags in a temporary settings file. The transport records
// what the store handed it before sending it on.
#pragma once

#include "HQXAuthKit/HQXAuthStore.h"
#include "HQXAuthKit/HTTPAuthTransport.h"
#include "support/AuthServer.h"
#include "support/EventLoop.h"
#include "support/FakeAuthCoordinator.h"
#include "support/TestServer.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// GoogleTest finds PrintTo through the namespace of the argument's type, so this one has to be
// global like QString. With it a failed comparison shows readable text.
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}

namespace hqxauthkit {
// In the namespace of HQXAuthError for the same reason. A failure prints as {401,
// "invalid_apple_token"}.
inline void PrintTo(const HQXAuthError &e, std::ostream *os) {
    *os << "{" << e.status << ", \"" << e.code.toStdString() << "\"}";
}
} // namespace hqxauthkit

namespace hqxauthkit::testing {

// One operation as the store asked it of the transport.
struct TransportCall {
    QString operation;
    AuthPayload payload; // the payload, or {"email": ...}, {"mode": ...} for those operations
    // Empty when the call was made without a token and for the operations that take none, so a
    // test can check for std::nullopt in both cases.
    Token token;
};

// Each override notes its arguments and then calls the base class with the same ones, so the real
// request still goes out. Noting comes first: a call is in the list even when its request fails
// later, and the list is in the order of the calls. A new transport operation needs an override
// here, or tests will not see it.
class RecordingTransport final : public HTTPAuthTransport {
public:
    using HTTPAuthTransport::HTTPAuthTransport;

    // Held by pointer because the overrides are const: a const method may not change a vector
    // member, but it may add to the one this points to.
    std::shared_ptr<std::vector<TransportCall>> calls =
        std::make_shared<std::vector<TransportCall>>();

    AuthFuture<HQXAuthSession> authApple(const QUrl &b, const AuthPayload &p,
                                         const Token &t) const override {
        record("authApple", p, t);
        return HTTPAuthTransport::authApple(b, p, t);
    }
    AuthFuture<HQXAuthSession> authGoogle(const QUrl &b, const AuthPayload &p,
                                          const Token &t) const override {
        record("authGoogle", p, t);
        return HTTPAuthTransport::authGoogle(b, p, t);
    }
    AuthFuture<void> sendEmailOTP(const QUrl &b, const QString &email) const override {
        // The address is wrapped as a small payload, so tests can compare this operation in the
        // same way as those that take a payload.
        record("sendEmailOTP", {{"email", email.toStdString()}}, {});
        return HTTPAuthTransport::sendEmailOTP(b, email);
    }
    AuthFuture<HQXAuthSession> verifyEmailOTP(const QUrl &b, const AuthPayload &p,
                                              const Token &t) const override {
        record("verifyEmailOTP", p, t);
        return HTTPAuthTransport::verifyEmailOTP(b, p, t);
    }
    AuthFuture<HQXAuthSession> loginPassword(const QUrl &b, const AuthPayload &p) const override {
        record("loginPassword", p, {});
        return HTTPAuthTransport::loginPassword(b, p);
    }
    AuthFuture<HQXAuthSession> registerPassword(const QUrl &b,
                                                const AuthPayload &p) const override {
        record("registerPassword", p, {});
        return HTTPAuthTransport::registerPassword(b, p);
    }
    AuthFuture<void> sendResetCode(const QUrl &b, const QString &email) const override {
        record("sendResetCode", {{"email", email.toStdString()}}, {});
        return HTTPAuthTransport::sendResetCode(b, email);
    }
    AuthFuture<HQXAuthSession> resetPassword(const QUrl &b, const AuthPayload &p) const override {
        record("resetPassword", p, {});
        return HTTPAuthTransport::resetPassword(b, p);
    }
    AuthFuture<HQXAuthSession> signInAnonymous(const QUrl &b, const AuthPayload &p) const override {
        record("signInAnonymous", p, {});
        return HTTPAuthTransport::signInAnonymous(b, p);
    }
    AuthFuture<HQXPasskeyChallenge> fetchPasskeyChallenge(const QUrl &b, const QString &mode,
                                                          const Token &t) const override {
        // Here the mode takes the place of a payload, and the token is kept as given, empty or
        // not.
        record("fetchPasskeyChallenge", {{"mode", mode.toStdString()}}, t);
        return HTTPAuthTransport::fetchPasskeyChallenge(b, mode, t);
    }
    AuthFuture<HQXAuthSession> registerPasskey(const QUrl &b, const AuthPayload &p,
                                               const Token &t) const override {
        record("registerPasskey", p, t);
        return HTTPAuthTransport::registerPasskey(b, p, t);
    }
    AuthFuture<HQXAuthSession> loginPasskey(const QUrl &b, const AuthPayload &p) const override {
        record("loginPasskey", p, {});
        return HTTPAuthTransport::loginPasskey(b, p);
    }
    AuthFuture<HQXAuthMethodsSummary> fetchMethods(const QUrl &b, const QString &t) const override {
        // Nothing but the token identifies the account, so the payload is recorded empty.
        record("fetchMethods", {}, t);
        return HTTPAuthTransport::fetchMethods(b, t);
    }
    AuthFuture<void> sendDeleteOTP(const QUrl &b, const QString &t) const override {
        record("sendDeleteOTP", {}, t);
        return HTTPAuthTransport::sendDeleteOTP(b, t);
    }
    AuthFuture<void> deleteAccount(const QUrl &b, const AuthPayload &p,
                                   const QString &t) const override {
        record("deleteAccount", p, t);
        return HTTPAuthTransport::deleteAccount(b, p, t);
    }

private:
    void record(const char *operation, const AuthPayload &payload, const Token &token) const {
        calls->push_back({QString::fromLatin1(operation), payload, token});
    }
};

// Defaults describe a setup in which the e-mail, Apple and Google flows can run; a test changes
// just the field it is about. An empty googleClientID optional means that none is configured,
// which differs from an identifier that is blank.
struct ConfigurationOptions {
    std::optional<QString> googleClientID = QStringLiteral("123-abc.apps.googleusercontent.com");
    QString consentVersion = QStringLiteral("2024-05");
    bool enablePasskeyAutoPrompt = true;
    bool offerPasskeyAfterLogin = true;
    bool english = false;
};

// Builds the service, the recording transport, the fake coordinator and the store for one test.
// The store is left unconfigured, so a test can look at that state or call configure(). Flows are
// awaited with run(), and what they sent is read through operations() and call().
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs with a
        // null store.
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(dir.isValid());
        auto fake = std::make_unique<testsupport::FakeAuthCoordinator>();
        // Taken before the move below, after which the store owns the fake. The pointer is good
        // for as long as the store lives.
        coordinator = fake.get();
        transport = makeTransport();
        store = std::make_unique<HQXAuthStore>(transport, std::move(fake), &defaults);
    }

    // Google's token endpoint is pointed at the local service, so the code exchange stays on this
    // machine. Every transport made here has its own call list but shares the network manager.
    std::shared_ptr<RecordingTransport> makeTransport() {
        GoogleTokenEndpoint google;
        google.url = auth.googleTokenURL();
        return std::make_shared<RecordingTransport>(&nam, google);
    }

    HQXAuthConfiguration configuration(const ConfigurationOptions &o = {}) const {
        // Copied so that the function below can capture the value: the options are often a
        // temporary that is gone before the store asks for the language.
        const bool english = o.english;
        return HQXAuthConfiguration(QStringLiteral("Quenwick"), auth.base(), std::nullopt,
                                    o.googleClientID, o.consentVersion, QStringLiteral("linux"),
                                    QStringLiteral("vi"), QStringLiteral("en"),
                                    o.enablePasskeyAutoPrompt, true, o.offerPasskeyAfterLogin,
                                    [english] { return english; });
    }
    void configure(const ConfigurationOptions &o = {}) { store->configure(configuration(o)); }

    template <class T> foundation::Result<T> run(QFuture<foundation::Result<T>> future) {
        return testsupport::await(future);
    }

    // The kit error of a failed result; {-1, "none"} when it did not fail with one.
    template <class T> static HQXAuthError errorOf(const foundation::Result<T> &result) {
        if (result)
            return {-1, QStringLiteral("none")};
        return HQXAuthError::of(result.error()).value_or(HQXAuthError{-1, "other"});
    }
    // Takes the wording from the kit itself, so the tests need not repeat it. The status is fixed
    // at 0, and only the code is chosen by the caller.
    static QString text(const char *code) { return HQXAuthError{0, code}.errorDescription(); }

    QStringList operations() const {
        QStringList out;
        for (const auto &call : *transport->calls)
            out << call.operation;
        return out;
    }
    // Uses at(), so asking for a call that was not made throws instead of reading past the end.
    const TransportCall &call(int i) const { return transport->calls->at(i); }
    bool prompted(const QString &userId) const {
        // A user with no entry reads as false, since an absent value converts to false.
        return defaults.value(HQXAuthStore::promptedKeyPrefix + userId).toBool();
    }

    // The order of these members matters. They are built from top to bottom, so auth finds its
    // server and defaults its directory, and destroyed from bottom to top, so the store goes
    // before the transport, settings, network manager and service it was set up with.
    testsupport::TestServer server;
    testsupport::AuthServer auth{server};
    QNetworkAccessManager nam;
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<RecordingTransport> transport;
    // Does not own the fake; a test that destroys the store early should set this to null.
    testsupport::FakeAuthCoordinator *coordinator = nullptr;
    std::unique_ptr<HQXAuthStore> store;
};

} // namespace hqxauthkit::testing
