#include "Foundation/ReplyBody.h"

#include "support/EndlessReply.h"
#include "support/EventLoop.h"
#include "support/FloodReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <optional>

namespace {

using testsupport::EndlessReply;

constexpr qint64 kWindow = 256 * 1024;

struct Outcome {
    qint64 handed = 0;
    bool finished = false;
    bool complete = false;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// What `paced`'s client has been handed; the server keeps within its window of it.
Outcome fetch(const QUrl &url, qint64 limit, EndlessReply *paced = nullptr) {
    static QNetworkAccessManager *nam = new QNetworkAccessManager();
    QNetworkReply *reply = nam->get(QNetworkRequest(url));
    Outcome out;
    if (paced) {
        // Seen before the capped reader, which takes all there is.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&out, reply, paced] {
            out.handed += reply->bytesAvailable();
            paced->resume();
        });
        paced->pace([&out] { return out.handed; }, kWindow);
    }
    auto body = foundation::net::capBody(reply, limit);
    QObject::connect(reply, &QNetworkReply::finished, reply, [&out, reply, body] {
        reply->deleteLater();
        out.finished = true;
        out.complete = body->complete(reply);
        out.body = body->take();
        out.error = reply->error();
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return out.finished; }, 20000));
    if (paced)
        paced->pace([handed = out.handed] { return handed; }, kWindow);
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

// A reply far past the cap is stopped while it comes, with or without an announced length: the
// client takes little more than the cap. (The server keeps within a window of what the client was
// handed: the sockets on the way hold megabytes the client never reads.)
TEST(ReplyBody, StopsAHugeReplyAsSoonAsItPassesTheCap) {
    testsupport::ensureCoreApp();
    const qint64 cap = 1024 * 1024;
    const qint64 huge = qint64(1) << 30;
    for (const bool announce : {false, true}) {
        SCOPED_TRACE(announce ? "announced" : "unannounced");
        EndlessReply server(huge, announce);
        ASSERT_TRUE(server.start());
        const Outcome out = fetch(server.url("/doc"), cap, &server);
        EXPECT_FALSE(out.complete);
        EXPECT_TRUE(out.body.isEmpty());
        testsupport::settle(100);
        EXPECT_EQ(server.completed(), 0);
        EXPECT_LE(out.handed, cap + 2 * kWindow);
        EXPECT_LT(server.written(), cap + 4 * kWindow);
    }
}

// While the main thread is busy, as a program's is at its start, the network thread reads no
// further ahead than the cap, with a body sent (a POST) or without: the server gets no further
// than that and the socket buffers on the way, far below the ceiling it reaches against a thread
// that reads on without limit; an answer that announces more than its cap ends on its headers
// once the main thread is back.
TEST(ReplyBody, ReadsNoFurtherAheadThanTheCapWhileTheMainThreadIsBusy) {
    testsupport::ensureCoreApp();
    static QNetworkAccessManager *nam = new QNetworkAccessManager();
    const qint64 cap = 64 * 1024;
    const qint64 ceiling = qint64(64) << 20;
    for (const bool post : {false, true}) {
        for (const bool announce : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (post ? "POST" : "GET") << (announce ? " announced" : " unannounced"));
            testsupport::FloodReply server(announce ? qint64(300) << 20 : -1, ceiling);
            ASSERT_TRUE(server.start());
            QNetworkRequest request(server.url("/doc"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply *reply = post ? nam->post(request, QByteArray("{}")) : nam->get(request);
            auto body = foundation::net::capBody(reply, cap);
            bool finished = false;
            bool complete = true;
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, body] {
                reply->deleteLater();
                finished = true;
                complete = body->complete(reply);
            });
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestSeen(); }));
            // Busy until the client stops taking bytes.
            EXPECT_EQ(server.answerAndWait(), testsupport::FloodReply::End::stalled);
            const qint64 whileBusy = server.written();
            ASSERT_TRUE(testsupport::waitUntil([&] { return finished && server.hungUp(); }));
            EXPECT_FALSE(complete);
            EXPECT_LT(whileBusy, ceiling / 16);
            if (announce) {
                EXPECT_EQ(server.written(), whileBusy);
            }
        }
    }
}

} // namespace
