#include "Foundation/ReplyBody.h"

#include "support/EndlessReply.h"
#include "support/EventLoop.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::EndlessReply;

struct Outcome {
    bool finished = false;
    bool complete = false;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

Outcome fetch(const QUrl &url, qint64 limit) {
    static QNetworkAccessManager *nam = new QNetworkAccessManager();
    QNetworkReply *reply = nam->get(QNetworkRequest(url));
    auto body = foundation::net::capBody(reply, limit);
    Outcome out;
    QObject::connect(reply, &QNetworkReply::finished, reply, [&out, reply, body] {
        reply->deleteLater();
        out.finished = true;
        out.complete = body->complete(reply);
        out.body = body->take();
        out.error = reply->error();
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return out.finished; }, 20000));
    return out;
}

TEST(ReplyBody, KeepsABodyWithinItsCapAndRefusesOneByteMore) {
    testsupport::ensureCoreApp();
    const qint64 cap = 300 * 1024; // more than one read
    struct Case {
        qint64 length;
        bool announce;
        bool fits;
    } cases[] = {
        {0, true, true},         {cap - 1, false, true}, {cap, true, true},
        {cap, false, true},      {cap + 1, true, false}, {cap + 1, false, false},
        {5 * cap, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.length << (c.announce ? " announced" : " unannounced"));
        EndlessReply server(c.length, c.announce);
        ASSERT_TRUE(server.start());
        const Outcome out = fetch(server.url("/doc"), cap);
        EXPECT_EQ(out.complete, c.fits);
        if (c.fits) {
            EXPECT_EQ(out.error, QNetworkReply::NoError);
            ASSERT_EQ(out.body.size(), c.length);
            if (c.length > 0) {
                EXPECT_EQ(out.body.front(), '{');
            }
        } else {
            EXPECT_TRUE(out.body.isEmpty());
            EXPECT_EQ(out.error, QNetworkReply::OperationCanceledError);
        }
    }
}

// A reply far past the cap is stopped while it comes: the sender never gets to write much more
// than the cap, with or without an announced length.
TEST(ReplyBody, StopsAHugeReplyAsSoonAsItPassesTheCap) {
    testsupport::ensureCoreApp();
    const qint64 cap = 1024 * 1024;
    const qint64 huge = qint64(1) << 30;
    for (const bool announce : {false, true}) {
        SCOPED_TRACE(announce ? "announced" : "unannounced");
        EndlessReply server(huge, announce);
        ASSERT_TRUE(server.start());
        const Outcome out = fetch(server.url("/doc"), cap);
        EXPECT_FALSE(out.complete);
        EXPECT_TRUE(out.body.isEmpty());
        testsupport::settle(100);
        EXPECT_EQ(server.completed(), 0);
        // The cap, the read-ahead and what the sockets buffer on the way; never the gigabyte.
        EXPECT_LT(server.written(), 32 * cap);
    }
}

} // namespace
