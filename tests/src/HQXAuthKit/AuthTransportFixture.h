// A local sign-in service and a transport pointed at it.
#pragma once

#include "HQXAuthKit/HTTPAuthTransport.h"
#include "support/AuthServer.h"
#include "support/EndlessReply.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <ostream>

namespace hqxauthkit {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// HQXAuthError. Failed comparisons then show status and code.
inline void PrintTo(const HQXAuthError &e, std::ostream *os) {
    *os << "{" << e.status << ", \"" << e.code.toStdString() << "\"}";
}
} // namespace hqxauthkit

namespace hqxauthkit::testing {

class AuthTransportFixture : public ::testing::Test {
protected:
    // Started here and not in a constructor because ASSERT_TRUE needs a void function; if it
    // fails, GoogleTest skips the test body.
    void SetUp() override { ASSERT_TRUE(server.start()); }

    // Each call builds a new transport around the fixture's network access. In
    // run(transport().x()) the temporary lives until the full expression ends, so it outlasts the
    // wait.
    HTTPAuthTransport transport(std::optional<QString> clientSecret = std::nullopt) {
        GoogleTokenEndpoint google;
        google.url = auth.googleTokenURL();
        google.clientSecret = std::move(clientSecret);
        return HTTPAuthTransport(&nam, google);
    }
    QUrl base() const { return auth.base(); }

    template <class T> foundation::Result<T> run(AuthFuture<T> future) {
        return testsupport::await(future);
    }

    // The kit error of a failed result; {-1, "none"} when it did not fail with one.
    template <class T> static HQXAuthError errorOf(const foundation::Result<T> &result) {
        if (result)
            return {-1, QStringLiteral("none")};
        // A failure that carries no kit error becomes "other", which keeps it apart from a
        // success.
        return HQXAuthError::of(result.error()).value_or(HQXAuthError{-1, "other"});
    }

    QStringList paths() const {
        QStringList out;
        // The leading slash is cut, so "/api/auth/x" sent by POST reads "POST api/auth/x", the
        // form without a slash that auth.answer takes too.
        for (const auto &r : server.requests())
            out.append(QString::fromLatin1(r.method) + ' ' + r.path.mid(1));
        return out;
    }
    const testsupport::Request &request(int i) const { return server.requests().at(i); }
    static nlohmann::json bodyOf(const testsupport::Request &r) {
        return nlohmann::json::parse(r.body.toStdString());
    }

    static testsupport::Reply jsonReply(int status, const nlohmann::json &body,
                                        QList<std::pair<QByteArray, QByteArray>> headers = {}) {
        return {status, QByteArray::fromStdString(body.dump()), "application/json",
                std::move(headers)};
    }

    // The order matters: auth is built on server, so server must be constructed before it and
    // destroyed after it.
    testsupport::TestServer server;
    testsupport::AuthServer auth{server};
    testsupport::ShowingAccess nam;
};

} // namespace hqxauthkit::testing
