/*
 * Checks the URLs RoomAPI builds and its create and board calls, the latter mostly against a local
 * RoomServer. The URL tests touch no network, so they pass a null session. For the rest, a fixture
 * starts a server for each test; a call returns a QFuture, and await yields its value or rethrows
 * the RoomAPIError that failureOf reduces to a kind. The server records the requests it gets, so a
 * test can check both what was sent and how the answer was taken.
 */
#include "KQCompete/RoomAPI.h"
#include "KQCompete/RoomSettings.h"
#include "support/EndlessReply.h"

#include "support/EventLoop.h"
#include "support/RoomServer.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using kqcompete::RoomAPI;
using kqcompete::RoomAPIError;
using testsupport::Reply;
using testsupport::RoomServer;

namespace {

Reply reply(int status, QByteArray body) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Waits for the future and returns the kind of the RoomAPIError it throws; an exception of another
// type passes through and fails the test. A call that succeeds is recorded by ADD_FAILURE, so the
// Transport returned after it is only a filler: a test that expects Transport still fails.
template <class T> RoomAPIError::Kind failureOf(QFuture<T> future) {
    try {
        testsupport::await(future);
    } catch (const RoomAPIError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "the call succeeded";
    return RoomAPIError::Kind::Transport;
}

class RoomAPITest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureCoreApp(); }
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server.start());
        server.trustCertificate();
    }
    // Builds a new RoomAPI for each call. In await(api().board(...)) the temporary lives to the
    // end of the whole expression, so it is still there while the future is awaited; a future
    // awaited in a later statement would outlive it.
    RoomAPI api() { return RoomAPI(server.url(), &session); }

    RoomServer server;
    testsupport::ShowingAccess session;
};

} // namespace

TEST(RoomAPIURLs, JoinURL) {
    const RoomAPI api(QUrl(QStringLiteral("https://rooms.example.org")), nullptr);
    struct Case {
        const char *name;
        QString code, password;
        const char *expected;
    };
    // The password goes into the fragment, which a browser does not send with its request. A space
    // becomes %20 and a plus %2B, so a+b c gives a%2Bb%20c, and ậ gives its three UTF-8 bytes. An
    // empty password adds no fragment.
    const std::vector<Case> cases = {
        {"open room", "4821", "", "https://rooms.example.org/join/4821"},
        {"password in the fragment", "4821", "abc", "https://rooms.example.org/join/4821#pw=abc"},
        {"plus, space, ampersand, equals, hash", "4821", "a+b c&d=e#f",
         "https://rooms.example.org/join/4821#pw=a%2Bb%20c%26d%3De%23f"},
        {"Vietnamese password", "7", "mật", "https://rooms.example.org/join/7#pw=m%E1%BA%ADt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = api.joinURL(c.code, c.password);
        EXPECT_EQ(url.toEncoded(), QByteArray(c.expected));
        EXPECT_FALSE(url.hasQuery());
    }
    // The base's own path stays in front.
    const RoomAPI nested(QUrl(QStringLiteral("https://example.org/rooms/")), nullptr);
    EXPECT_EQ(nested.joinURL(QStringLiteral("12"), {}).toEncoded(),
              QByteArray("https://example.org/rooms/join/12"));
}

TEST(RoomAPIURLs, SocketURL) {
    struct Case {
        const char *name;
        const char *base;
        QString code, pid, name_, password;
        bool view;
        const char *expected;
    };
    // The scheme becomes wss for http and https bases alike. The base keeps its port and path but
    // loses its query: /api?x=1 turns into /api/v1/rooms/9/ws with only the socket's own items
    // after it.
    const std::vector<Case> cases = {
        {"three items, empty pw last", "https://rooms.example.org", "4821", "dev-1", "Lan", "",
         false, "wss://rooms.example.org/v1/rooms/4821/ws?pid=dev-1&name=Lan&pw="},
        {"viewer adds view=1", "https://rooms.example.org", "4821", "view-x", "Lan", "pw", true,
         "wss://rooms.example.org/v1/rooms/4821/ws?pid=view-x&name=Lan&pw=pw&view=1"},
        {"http base still wss", "http://127.0.0.1:8080", "9", "p", "n", "", false,
         "wss://127.0.0.1:8080/v1/rooms/9/ws?pid=p&name=n&pw="},
        {"base query replaced", "https://rooms.example.org/api?x=1", "9", "p", "n", "", false,
         "wss://rooms.example.org/api/v1/rooms/9/ws?pid=p&name=n&pw="},
        {"reserved bytes encoded", "https://rooms.example.org", "9", "a&b", "Táo 0042", "x+y=z#",
         false,
         "wss://rooms.example.org/v1/rooms/9/ws?pid=a%26b&name=T%C3%A1o%200042&pw=x%2By%3Dz%23"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RoomAPI api(QUrl(QString::fromLatin1(c.base)), nullptr);
        const QUrl url = api.socketURL(c.code, c.pid, c.name_, c.password, c.view);
        EXPECT_EQ(url.toEncoded(), QByteArray(c.expected));
        // The stand-in reads back exactly what was given.
        const auto query = testsupport::decodeQuery(url.query(QUrl::FullyEncoded).toLatin1());
        EXPECT_EQ(query.value("pid"), c.pid);
        EXPECT_EQ(query.value("name"), c.name_);
        EXPECT_EQ(query.value("pw"), c.password);
        // A false view is left out rather than sent as 0, hence three items or four.
        EXPECT_EQ(query.size(), c.view ? 4 : 3);
    }
}

TEST(RoomSettingsTest, BaseFromSettingOrNeverResolvingDefault) {
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    EXPECT_EQ(kqcompete::RoomSettings::base(settings), QUrl("https://rooms.quenwick.invalid"));
    // An ftp address is passed over like a missing one. Names under .invalid are reserved and
    // never resolve, so the default cannot reach a real host.
    settings.setValue("roomsURL", "ftp://x.org");
    EXPECT_EQ(kqcompete::RoomSettings::base(settings), QUrl("https://rooms.quenwick.invalid"));
    settings.setValue("roomsURL", "https://rooms.example.org/api");
    EXPECT_EQ(kqcompete::RoomSettings::base(settings), QUrl("https://rooms.example.org/api"));
}

TEST_F(RoomAPITest, CreateSendsTheBodyAndReturnsTheCode) {
    const QString code = testsupport::await(
        api().create("tok-1", "Lớp 5A", "", {QStringLiteral("xin chào"), QStringLiteral("a+b")}));
    // The pointer is null when the server has no room under the returned code; the assertion stops
    // the test before it is read.
    ASSERT_NE(server.room(code), nullptr);
    EXPECT_EQ(server.room(code)->segs, QStringList({"xin chào", "a+b"}));

    ASSERT_EQ(server.requests().size(), 1u);
    const auto &request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/rooms");
    EXPECT_EQ(request.header("authorization"), "Bearer tok-1");
    EXPECT_TRUE(request.header("content-type").isEmpty());
    const auto body = nlohmann::json::parse(request.body.toStdString());
    EXPECT_EQ(body.at("title"), "Lớp 5A");
    EXPECT_EQ(body.at("password"), ""); // present, empty for an open room
    EXPECT_EQ(body.at("segs"), nlohmann::json({"xin chào", "a+b"}));

    // This is requests()[1], as the size check above showed that the first create sent a single
    // request. An empty list must go out as an empty array, not be left out.
    testsupport::await(api().create("tok-1", "t", "pw", {}));
    EXPECT_EQ(nlohmann::json::parse(server.requests()[1].body.toStdString()).at("segs"),
              nlohmann::json::array());
}

TEST_F(RoomAPITest, CreateFailures) {
    struct Case {
        const char *name;
        Reply reply;
        RoomAPIError::Kind kind;
    };
    // A room counts as created only on status 201 with an object whose code is a string. The NUL
    // case passes its length, 15 bytes of document plus the NUL and {} making 18, since a plain C
    // string would end at the NUL. The oversized body is all spaces, no JSON either, yet gives
    // TooLarge: size goes before syntax.
    const std::vector<Case> cases = {
        {"code as number", reply(201, R"({"code":4821})"), RoomAPIError::Kind::BadServerResponse},
        {"200 with a good body", reply(200, R"({"code":"4821"})"),
         RoomAPIError::Kind::BadServerResponse},
        {"no code", reply(201, R"({"room":"4821"})"), RoomAPIError::Kind::BadServerResponse},
        {"array body", reply(201, R"(["4821"])"), RoomAPIError::Kind::BadServerResponse},
        {"201 not JSON", reply(201, "<html>"), RoomAPIError::Kind::Json},
        {"code given twice", reply(201, R"({"code":"4821","code":"1111"})"),
         RoomAPIError::Kind::Json},
        {"a document, a NUL and more", reply(201, QByteArray("{\"code\":\"4821\"}\0{}", 18)),
         RoomAPIError::Kind::Json},
        {"401", reply(401, R"({"error":"unauthorized"})"), RoomAPIError::Kind::BadServerResponse},
        {"over 1 MiB", reply(201, QByteArray(RoomAPI::maxBodyBytes + 10, ' ')),
         RoomAPIError::Kind::TooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setCreateReply(c.reply);
        EXPECT_EQ(failureOf(api().create("t", "x", "", {})), c.kind);
    }
}

TEST_F(RoomAPITest, Board) {
    auto board = testsupport::await(api().board(std::nullopt));
    EXPECT_FALSE(board.me);
    ASSERT_EQ(board.rows.size(), 1u);
    EXPECT_FALSE(server.requests().back().hasHeader("authorization"));

    board = testsupport::await(api().board(QStringLiteral("tok-2")));
    ASSERT_TRUE(board.me);
    EXPECT_EQ(board.me->rank, 9);
    EXPECT_EQ(server.requests().back().method, "GET");
    EXPECT_EQ(server.requests().back().path, "/v1/leaderboard");
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer tok-2");

    // A token that could split the header is not sent.
    testsupport::await(api().board(QStringLiteral("tok\r\nx-injected: 1")));
    EXPECT_FALSE(server.requests().back().hasHeader("authorization"));
    EXPECT_FALSE(server.requests().back().hasHeader("x-injected"));

    // The status is not looked at: a Board under 500 reads, an error object does not.
    server.setBoardReply(reply(500, R"({"since":1,"rows":[]})"));
    EXPECT_EQ(testsupport::await(api().board(std::nullopt)).since, 1);
    server.setBoardReply(reply(401, R"({"error":"unauthorized"})"));
    // The error object lacks the members of a Board, so decoding fails. The same 401 body makes
    // create report BadServerResponse, because create does look at the status.
    EXPECT_EQ(failureOf(api().board(std::nullopt)), RoomAPIError::Kind::Decoding);
    server.setBoardReply(reply(200, QByteArray(RoomAPI::maxBodyBytes + 1, ' ')));
    EXPECT_EQ(failureOf(api().board(std::nullopt)), RoomAPIError::Kind::TooLarge);
}

TEST_F(RoomAPITest, AnswersPastTheCapAreCutOffWhileTheyCome) {
    const qint64 huge = qint64(1) << 30;
    const qint64 window = qint64(1) << 20;
    for (const bool announce : {false, true}) {
        SCOPED_TRACE(announce ? "announced" : "unannounced");
        testsupport::EndlessReply endless(huge, announce);
        // Seen before the client's own reader, which takes all there is.
        session.made = [&](QNetworkReply *reply) { endless.paceBy(reply, window); };
        ASSERT_TRUE(endless.start());
        const RoomAPI direct(endless.url(), &session);
        EXPECT_EQ(failureOf(direct.board(std::nullopt)), RoomAPIError::Kind::TooLarge);
        // The hook refers to endless, which is destroyed at the end of this pass, so it is cleared
        // first.
        session.made = nullptr;
        EXPECT_EQ(endless.completed(), 0);
        // The bounds allow for bytes already under way: up to two windows of 1 MiB past the cap
        // handed on, and fewer than four written. A client that read the whole 1 GiB before
        // measuring it would go far beyond them.
        EXPECT_LE(endless.handed(), RoomAPI::maxBodyBytes + 2 * window);
        EXPECT_LT(endless.written(), RoomAPI::maxBodyBytes + 4 * window);
    }
}

TEST_F(RoomAPITest, NoServerIsATransportFailure) {
    const quint16 port = server.port();
    RoomAPI gone(QUrl(QStringLiteral("https://127.0.0.1:1")), &session);
    // Nothing is expected to listen on port 1 of the loopback address, so both calls fail before
    // any HTTP answer exists. The last check makes sure that the fixture's own server is not on
    // that port.
    EXPECT_EQ(failureOf(gone.board(std::nullopt)), RoomAPIError::Kind::Transport);
    EXPECT_EQ(failureOf(gone.create("t", "x", "", {})), RoomAPIError::Kind::Transport);
    EXPECT_NE(port, 1);
}
