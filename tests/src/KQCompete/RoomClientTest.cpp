/*
 * Drives RoomClient through its life against a local RoomServer: handshake, incoming states,
 * refusals, retries, sending and closing. Time is under the test's control: a retry waits in
 * ManualTimers until fireAll runs it, and the client's clock reads localNow. The states and close
 * texts a client emits are collected in the fixture's vectors, which tests clear when they need to
 * see something new arrive. Since everything comes through the event loop, a test waits with
 * waitUntil for what must happen and uses settle to give what must not happen a chance to show.
 */
#include "KQCompete/RoomClient.h"
#include "KQCompete/RoomAPI.h"
#include "KQCompete/RoomSettings.h"

#include "support/EventLoop.h"
#include "support/ManualTimers.h"
#include "support/RoomServer.h"

#include <QElapsedTimer>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using kqcompete::RoomAPI;
using kqcompete::RoomClient;
using kqcompete::RoomState;
using testsupport::ManualTimers;
using testsupport::RoomServer;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

class RoomClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureCoreApp(); }
    void SetUp() override {
        ASSERT_TRUE(server.start());
        server.trustCertificate();
        // The password holds a plus and letters outside ASCII, so each handshake that uses it also
        // checks the encoding: a plus read back as a space would be a wrong password.
        code = server.addRoom("Lớp 5A", "mật+khẩu", {"xin chào", "tạm biệt"});
    }

    // Builds a client with its slots attached but not yet connected, so that the first signal
    // cannot be missed; the test calls connect itself. An empty room means the fixture's room. The
    // RoomAPI only builds the URL here, hence the null session. The slots and the clock capture
    // this, so a client must not outlive the fixture; the tests hold it in a local variable.
    std::unique_ptr<RoomClient> client(const QString &pid, const QString &password,
                                       std::optional<QString> token = std::nullopt,
                                       const QString &room = {}) {
        const RoomAPI api(server.url(), nullptr);
        auto c = std::make_unique<RoomClient>(
            api.socketURL(room.isEmpty() ? code : room, pid, "Lan", password, false),
            std::move(token), scheduler, [this] { return localNow; });
        QObject::connect(c.get(), &RoomClient::onState,
                         [this](const RoomState &s) { states.push_back(s); });
        QObject::connect(c.get(), &RoomClient::onClose,
                         [this](const QString &text) { closes.push_back(text); });
        return c;
    }

    RoomServer server;
    QString code;
    // Shared with the clients, so the fixture can still count the live timers after a client is
    // destroyed.
    std::shared_ptr<ManualTimers> scheduler = std::make_shared<ManualTimers>();
    double localNow = 1'000'000;
    std::vector<RoomState> states;
    std::vector<QString> closes;
};

} // namespace

// The status of a refused handshake is picked out of the socket's error text. Zero means that the
// text names no status, as when the connection was refused before any HTTP answer.
TEST(RoomClientStatus, ReadsTheStatusFromTheErrorText) {
    struct Case {
        const char *text;
        int status;
    };
    for (const Case &c : std::vector<Case>{
             {"QWebSocketPrivate::processHandshake: Unhandled http status code: 409 (Conflict).",
              409},
             {"Unhandled http status code: 404 (Not Found).", 404},
             {"Connection refused", 0},
             {"", 0},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RoomClient::handshakeStatus(QString::fromUtf8(c.text)), c.status);
    }
}

TEST_F(RoomClientTest, ReceivesStatesAndSendsTheHandshakeRequest) {
    auto c = client("dev-1", "mật+khẩu", QStringLiteral("tok"));
    c->connect();
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    EXPECT_EQ(states.back().title, "Lớp 5A");
    ASSERT_EQ(states.back().players.size(), 1u);
    EXPECT_EQ(states.back().players[0].pid, "dev-1");
    EXPECT_EQ(states.back().players[0].name, "Lan");

    ASSERT_EQ(server.handshakes(), 1);
    const auto &request = server.requests().back();
    EXPECT_EQ(request.header("authorization"), "Bearer tok");
    // The query is cut from the raw path, before any decoding, so that decodeQuery sees the bytes
    // as the client sent them.
    const auto query =
        testsupport::decodeQuery(request.rawPath.mid(request.rawPath.indexOf('?') + 1));
    EXPECT_EQ(query.value("pw"), "mật+khẩu");
    EXPECT_EQ(query.value("pid"), "dev-1");

    // Without a token there is no authorization header.
    auto other = client("dev-2", "mật+khẩu");
    // The earlier clients stay alive, so the counts add up: two handshakes and two open sockets
    // here, three of each after the next client.
    other->connect();
    ASSERT_TRUE(
        waitUntil([&] { return server.handshakes() == 2 && server.openSockets(code) == 2; }));
    EXPECT_FALSE(server.requests().back().hasHeader("authorization"));

    // Nor with a token that could split the header.
    auto split = client("dev-3", "mật+khẩu", QStringLiteral("tok\r\nx-injected: 1"));
    split->connect();
    ASSERT_TRUE(
        waitUntil([&] { return server.handshakes() == 3 && server.openSockets(code) == 3; }));
    EXPECT_FALSE(server.requests().back().hasHeader("authorization"));
    EXPECT_FALSE(server.requests().back().hasHeader("x-injected"));
}

TEST_F(RoomClientTest, RefusalsEndTheClientOtherStatusesRetry) {
    // Fill the room to 25 players.
    server.change(code, [](RoomState &s) {
        for (int i = 0; i < RoomServer::maxPlayers; ++i) {
            RoomState::Player p;
            p.pid = "p" + std::to_string(i);
            s.players.push_back(p);
        }
    });
    struct Case {
        const char *name;
        QString pid, password, room;
        int forced;
        QString text; // empty: silent retry
    };
    // The room is full, but p1 is already one of its players and is not turned away for that; its
    // cases reach the check they name. The wrong password is the right one with its plus turned
    // into a space. A forced status of 0 leaves the decision to the server, while 401 and 500 are
    // imposed on it.
    const std::vector<Case> cases = {
        {"26th player", "new", "mật+khẩu", {}, 0, "Phòng đã đủ 25 người."},
        {"unknown code", "p1", "mật+khẩu", "nope", 0, "Không có phòng với mã này."},
        {"wrong password", "p1", "mật khẩu", {}, 0, "Sai mật khẩu phòng."},
        {"401", "p1", "mật+khẩu", {}, 401, {}},
        {"500", "p1", "mật+khẩu", {}, 500, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closes.clear();
        scheduler->queue.clear();
        server.refuseHandshakes(c.forced);
        // The server counts handshakes over the whole test, refused ones included, so each case
        // measures from its own start.
        const int before = server.handshakes();
        auto rc = client(c.pid, c.password, std::nullopt, c.room);
        rc->connect();
        if (!c.text.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return !closes.empty(); }));
            // A refusal must be final: one close text and no timer. The pause gives a second
            // signal or a late retry time to appear.
            settle(100);
            EXPECT_EQ(closes, std::vector<QString>{c.text});
            EXPECT_EQ(scheduler->live(), 0);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return scheduler->live() == 1; }));
        EXPECT_EQ(scheduler->queue.back().first, 1000.0);
        // Runs the waiting retry. It is refused again, so a new timer appears and the handshakes
        // have grown by two: the first attempt and this one.
        scheduler->fireAll();
        ASSERT_TRUE(waitUntil([&] { return scheduler->live() == 1; }));
        EXPECT_EQ(server.handshakes(), before + 2);
        EXPECT_TRUE(closes.empty());
        // Closing while a retry is pending has to cancel it, or the timer would later reconnect a
        // client that was told to stop.
        rc->close();
        EXPECT_EQ(scheduler->live(), 0);
    }
}

// A host without an address is not retried: the built-in one means no service is set, and the
// text says where to set one; another names its host.
TEST_F(RoomClientTest, AHostThatDoesNotResolveEndsTheClientWithItsText) {
    using kqcompete::RoomSettings;
    struct Case {
        const char *name;
        QUrl base;
        QString text;
    };
    const Case cases[] = {
        {"built-in address", QUrl(RoomSettings::defaultBase), RoomSettings::notSetText()},
        {"a host of no one", QUrl("https://rooms.nowhere.invalid"),
         RoomSettings::notFoundText("rooms.nowhere.invalid")},
    };
    // The text is of use only if it tells the learner which file to edit and which key to set.
    EXPECT_TRUE(RoomSettings::notSetText().contains(RoomSettings::settingsFile()));
    EXPECT_TRUE(RoomSettings::notSetText().contains("roomsURL"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closes.clear();
        scheduler->queue.clear();
        const RoomAPI api(c.base, nullptr);
        RoomClient rc(api.socketURL("123456", "p1", "Lan", "", false), std::nullopt, scheduler,
                      [this] { return localNow; });
        QObject::connect(&rc, &RoomClient::onClose,
                         [this](const QString &text) { closes.push_back(text); });
        rc.connect();
        // The lookup goes through the system's resolver, which can take long to give up, hence the
        // wait of up to 20 seconds.
        ASSERT_TRUE(waitUntil([&] { return !closes.empty(); }, 20000));
        EXPECT_EQ(closes, std::vector<QString>{c.text});
        EXPECT_EQ(scheduler->live(), 0);
    }
}

// Once the room has answered, a lookup that fails (the name service down for a moment) is
// retried like any other failure: the learner stays in the race.
TEST_F(RoomClientTest, AFailedLookupAfterTheFirstStateIsRetried) {
    auto c = client("dev-1", "mật+khẩu");
    c->connect();
    ASSERT_TRUE(waitUntil([&] { return !states.empty() && server.openSockets(code) == 1; }));
    auto *socket = c->findChild<QWebSocket *>();
    ASSERT_NE(socket, nullptr);
    // Raises the lookup error by hand on the client's own socket, found as its child, because a
    // name service cannot be made to fail on demand. The socket was open until then, so only the
    // client's memory of an earlier state sets this apart from the unresolved hosts above.
    emit socket->error(QAbstractSocket::HostNotFoundError);
    ASSERT_TRUE(waitUntil([&] { return scheduler->live() == 1; }));
    EXPECT_EQ(scheduler->queue.back().first, 1000.0);
    settle(100);
    EXPECT_TRUE(closes.empty());
    states.clear();
    scheduler->fireAll();
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    EXPECT_EQ(server.handshakes(), 2);
    EXPECT_TRUE(closes.empty());
}

TEST_F(RoomClientTest, CloseStopsEverything) {
    auto c = client("dev-1", "mật+khẩu");
    c->connect();
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(code) == 1 && !states.empty(); }));
    c->close();
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(code) == 0; }));
    settle();
    // onClose reports an end the client did not ask for, so close itself emits nothing.
    EXPECT_TRUE(closes.empty());
    EXPECT_EQ(scheduler->live(), 0);
    // A command sent after close is dropped: it neither reaches the server nor opens a new socket
    // to carry it.
    c->send({{"t", "start"}});
    settle(100);
    EXPECT_TRUE(server.frames().empty());
}

TEST_F(RoomClientTest, DestroyingTheClientClosesItsSocket) {
    auto c = client("dev-1", "mật+khẩu");
    c->connect();
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(code) == 1; }));
    c.reset();
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(code) == 0; }));
    // No timer may be left behind, as it would call into a client that is gone.
    EXPECT_EQ(scheduler->live(), 0);
}

TEST_F(RoomClientTest, ServerCloseReconnectsAfterOneSecond) {
    auto c = client("dev-1", "mật+khẩu");
    c->connect();
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    server.closeSockets(code);
    ASSERT_TRUE(waitUntil([&] { return scheduler->live() == 1; }));
    // Still one handshake: the client does not reconnect on its own before the timer runs.
    EXPECT_EQ(server.handshakes(), 1);
    states.clear();
    scheduler->fireAll();
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    EXPECT_EQ(server.handshakes(), 2);
    EXPECT_TRUE(closes.empty());
}

TEST_F(RoomClientTest, SkipsBinaryAndUndecodableFramesAndTracksTheServerClock) {
    auto c = client("dev-1", "mật+khẩu");
    c->connect();
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    // The offset is the message's now less the local clock: 1,005,000 - 1,000,000 = 5000.
    // serverNow adds it back to the local clock.
    server.change(code, [](RoomState &s) { s.now = 1'005'000; });
    ASSERT_TRUE(waitUntil([&] { return states.size() == 2; }));
    EXPECT_DOUBLE_EQ(c->offset(), 5000);
    EXPECT_DOUBLE_EQ(c->serverNow(), 1'005'000);

    // A valid state spoilt only by the capital in its phase. If its now were taken before the
    // phase was checked, the offset would jump to 8,999,999, so a rejected message must change
    // nothing.
    nlohmann::json bad = nlohmann::json::parse(kqcompete::encodeRoomState(states.back()));
    bad["phase"] = "Run";
    bad["now"] = 9'999'999;
    server.sendBinary(code, "\x01\x02");
    server.sendText(code, QByteArray::fromStdString(bad.dump()));
    server.sendText(code, "not json");
    server.change(code, [](RoomState &s) {
        s.now = 1'002'000;
        s.title = "after";
    });
    // Messages on one socket arrive in order, so once this third state is in, the three bad frames
    // before it have been handled. None of them may add a state or start a retry.
    ASSERT_TRUE(waitUntil([&] { return states.size() == 3; }));
    settle(100);
    EXPECT_EQ(states.size(), 3u);
    EXPECT_EQ(states.back().title, "after");
    EXPECT_DOUBLE_EQ(c->offset(), 2000); // the latest message wins at once
    EXPECT_EQ(scheduler->live(), 0);
}

TEST_F(RoomClientTest, OversizedMessageIsAFailure) {
    auto c = client("dev-1", "mật+khẩu");
    c->connect();
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    // The title alone fills the limit, so the JSON around it pushes the message over. The client
    // drops the connection and queues a retry, without a close text and without passing the state
    // on.
    server.change(code,
                  [](RoomState &s) { s.title = std::string(RoomClient::maxMessageBytes, 'x'); });
    ASSERT_TRUE(waitUntil([&] { return scheduler->live() == 1; }));
    EXPECT_EQ(states.size(), 1u);
    EXPECT_TRUE(closes.empty());
}

TEST_F(RoomClientTest, SendsKeysAsTypedAndCommands) {
    auto c = client("dev-1", "mật+khẩu");
    c->connect();
    ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
    // An e, a dot below and a circumflex, five bytes in all; composed, it would be the three bytes
    // of ệ. The frame must carry the five, so the client may not normalize what was typed.
    const QString decomposed = QString::fromUtf8("e\xCC\xA3\xCC\x82"); // ệ in NFD
    c->key(decomposed);
    c->send({{"t", "start"}});
    ASSERT_TRUE(waitUntil([&] { return server.frames().size() == 2; }));
    const auto key = nlohmann::json::parse(server.frames()[0].text.toStdString());
    EXPECT_EQ(key, nlohmann::json({{"t", "k"}, {"c", "e\xCC\xA3\xCC\x82"}}));
    EXPECT_EQ(nlohmann::json::parse(server.frames()[1].text.toStdString()),
              nlohmann::json({{"t", "start"}}));
    EXPECT_EQ(server.frames()[1].pid, "dev-1");
    // The host's start puts the room into its run.
    ASSERT_TRUE(waitUntil([&] { return states.back().phase == RoomState::Phase::run; }));
    EXPECT_EQ(states.back().text, std::optional<std::string>("xin chào"));
}
