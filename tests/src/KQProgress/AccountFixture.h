// A local account service and a client pointed at it.
#pragma once

#include "KQProgress/AccountAPI.h"
#include "support/AccountServer.h"
#include "support/EventLoop.h"
#include "support/TestServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace kqprogress {
inline void PrintTo(const APIError &e, std::ostream *os) {
    *os << "{" << e.status << ", \"" << e.code.toStdString() << "\"}";
}
} // namespace kqprogress

namespace kqprogress::testing {

// A port on 127.0.0.1 where nothing listens: a request there fails at once without a reply,
// and Qt has no kept-alive connection to resend it on.
inline quint16 deadPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Sends its first `failing` requests to a dead port, then lets requests through; keeps every
// request it was given, with its body, and shows each reply to `made` before the client sees it.
class FailingFirst : public QNetworkAccessManager {
public:
    struct Sent {
        QNetworkRequest request;
        QByteArray body;
    };
    int failing = 0;
    std::vector<Sent> sent;
    std::function<void(QNetworkReply *)> made;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &req,
                                 QIODevice *data) override {
        sent.push_back({req, data ? data->peek(data->size()) : QByteArray()});
        QNetworkRequest out = req;
        if (failing > 0) {
            --failing;
            QUrl url = out.url();
            url.setPort(deadPort());
            out.setUrl(url);
        }
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, out, data);
        if (made)
            made(reply);
        return reply;
    }
};

class AccountFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureCoreApp(); }
    void SetUp() override { ASSERT_TRUE(server.start()); }

    AccountAPI api() { return AccountAPI(account.base(), &nam); }

    template <class T> static T run(QFuture<T> future) { return testsupport::await(future); }

    // The account error of a failed result; {-1, "none"} when it did not fail with one.
    template <class T> static APIError errorOf(const foundation::Result<T> &result) {
        if (result)
            return {-1, QStringLiteral("none")};
        return APIError::of(result.error()).value_or(APIError{-1, "other"});
    }

    const testsupport::Request &last() const { return server.requests().back(); }
    static nlohmann::json bodyOf(const testsupport::Request &r) {
        return nlohmann::json::parse(r.body.toStdString());
    }
    static testsupport::Reply jsonReply(int status, const QByteArray &body) {
        return {status, body, "application/json", {}};
    }

    testsupport::TestServer server;
    testsupport::AccountServer account{server};
    FailingFirst nam;
};

} // namespace kqprogress::testing
