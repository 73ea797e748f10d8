/*
 * Drives the coordinator's room functions against a local server and checks both sides: the room
 * and screen the app shows, and the requests, sockets and close codes the server recorded.
 * Entering replaces the current room and shows the race, joining only returns a model, creating
 * posts a room and then enters it, and leaving closes it and shows the compete pane. Sockets open
 * and close asynchronously, so the tests wait on the server's records before checking them. SetUp
 * stores the server's address in the settings before a test makes its coordinator.
 */
#include "CoordinatorFixture.h"

#include <QFile>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include "App/Compete/RoomModel.h"
#include "KQCompete/RoomAPI.h"
#include "KQContent/LessonPack.h"
#include "KQProgress/APIError.h"
#include "support/RoomServer.h"

using app::Pane;
using app::Screen;
using coordinatortest::CoordinatorFixture;
using features::compete::RoomModel;
using testsupport::RoomServer;
using testsupport::waitUntil;

namespace {

struct RoomEntry : CoordinatorFixture {
    RoomServer server;

    void SetUp() override {
        CoordinatorFixture::SetUp();
        ASSERT_TRUE(server.start());
        server.trustCertificate();
        defaults->setValue("roomsURL", server.url().toString());
    }

    // Makes a coordinator with an account session, which createRoom needs: without one it fails
    // before sending anything. An empty packs keeps the folder that the fixture's options name.
    std::shared_ptr<app::AppCoordinator> signedIn(const QString &packs = {}) {
        auto o = options();
        o.account = app::AccountSession{"tok-1", {"u1", "lan@example.com"}};
        if (!packs.isEmpty())
            o.packs = packs;
        return app::AppCoordinator::create(o);
    }

    // The decoded query of every socket handshake, in order.
    std::vector<QMap<QString, QString>> handshakeQueries() const {
        std::vector<QMap<QString, QString>> out;
        for (const auto &r : server.requests())
            if (r.path.endsWith("/ws"))
                out.push_back(testsupport::decodeQuery(r.rawQuery));
        return out;
    }
    // The body of every room creation, in order.
    std::vector<nlohmann::json> creations() const {
        std::vector<nlohmann::json> out;
        for (const auto &r : server.requests())
            if (r.method == "POST")
                out.push_back(nlohmann::json::parse(r.body.toStdString()));
        return out;
    }
};

} // namespace

TEST_F(RoomEntry, EnteringClosesThePreviousRoomAndShowsTheRace) {
    auto app = make();
    const QString first = server.addRoom("A", "", {"one"});
    const QString second = server.addRoom("B", "", {"two"});
    int roomSignals = 0;
    QObject::connect(app.get(), &app::AppCoordinator::roomChanged, [&] { ++roomSignals; });

    app->enterRoom(first, "");
    EXPECT_EQ(app->screen(), Screen::race());
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(first) == 1; }));
    // A QPointer turns null when its object is destroyed, so the old model can still be checked
    // after it has been replaced.
    QPointer<RoomModel> old = app->room();
    ASSERT_TRUE(old);
    EXPECT_EQ(old->code(), first);

    app->enterRoom(second, "");
    EXPECT_EQ(app->room()->code(), second);
    // One signal for each entry: replacing a room is not announced as a leave followed by an
    // entry.
    EXPECT_EQ(roomSignals, 2);
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(first) == 0; }));
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(second) == 1; }));
    ASSERT_FALSE(server.closes().empty());
    EXPECT_EQ(server.closes().front().code, first);
    EXPECT_EQ(server.closes().front().closeCode, 1000);
    // An object released with deleteLater lives until its deferred delete event is handled, so
    // those events are sent by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull()); // the replaced model is deleted
}

TEST_F(RoomEntry, PlayersKeepTheDeviceIdAndProjectorsGetAFreshViewerId) {
    auto app = make();
    const QString code = server.addRoom("A", "pw", {"one"});
    QObject owner;
    RoomModel *p1 = app->joinRoom(code, "pw", false, &owner);
    RoomModel *p2 = app->joinRoom(code, "pw", false, &owner);
    RoomModel *v1 = app->joinRoom(code, "pw", true, &owner);
    RoomModel *v2 = app->joinRoom(code, "pw", true, &owner);
    // Two joins from one device share the saved device id as players, while each viewer gets an id
    // of its own.
    EXPECT_EQ(p1->pid().toStdString(), app->save().deviceID);
    EXPECT_EQ(p2->pid(), p1->pid());
    EXPECT_TRUE(v1->pid().startsWith("view-"));
    EXPECT_TRUE(v2->pid().startsWith("view-"));
    EXPECT_NE(v1->pid(), v2->pid());
    // Joining leaves the current room and the screen alone.
    EXPECT_EQ(app->room(), nullptr);
    EXPECT_NE(app->screen(), Screen::race());

    ASSERT_TRUE(waitUntil([&] { return handshakeQueries().size() == 4; }));
    const auto queries = handshakeQueries();
    int viewers = 0;
    for (const auto &q : queries) {
        EXPECT_EQ(q.value("name").toStdString(), app->displayName());
        EXPECT_EQ(q.value("pw"), "pw");
        // The comparison adds 1 for a viewer and 0 for a player, so the four joins give 2.
        viewers += q.value("view") == "1";
    }
    EXPECT_EQ(viewers, 2);
    // A guest sends no token.
    for (const auto &r : server.requests()) {
        EXPECT_FALSE(r.hasHeader("authorization"));
    }
}

TEST_F(RoomEntry, SignedOutCreationFailsWith401BeforeAnyRequest) {
    auto app = make();
    const Screen before = app->screen();
    // The call stands outside the try block because the error has to arrive through the future; a
    // throw from createRoom itself would fail the test.
    auto future = app->createRoom("Lớp", "1234", "U03-v-u1");
    try {
        testsupport::await(future);
        ADD_FAILURE() << "created a room while signed out";
    } catch (const kqprogress::APIError &e) {
        EXPECT_EQ(e.status, 401);
        EXPECT_EQ(e.code, "unauthorized");
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(app->screen(), before);
    EXPECT_EQ(app->room(), nullptr);
}

TEST_F(RoomEntry, CreationSendsTheFirst30ChunksAndEntersTheRoom) {
    const QString packs = dir.filePath("packs");
    QDir().mkpath(packs + "/lessons");
    kqcontent::LessonPack pack;
    pack.id = "L40";
    pack.level = "A1";
    kqcontent::LessonPack::Unit unit{"L40-u1", "Long", {}};
    // 45 chunks are more than the 30 a room takes, so the size of the posted list shows the cut.
    for (int i = 0; i < 45; ++i)
        unit.segs.push_back(
            {"l40-" + QString::number(i), "word " + QString::number(i), "", {}, {}, {}, {}, {}});
    pack.units.push_back(unit);
    QFile f(packs + "/lessons/L40.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pack.toJson());
    // QFile buffers its writes, so the file is closed before a coordinator can read the pack from
    // it.
    f.close();

    auto app = signedIn(packs);
    const QString code = testsupport::await(app->createRoom("Lớp 5A", "0042", "L40-u1"));
    EXPECT_EQ(app->room()->code(), code);
    EXPECT_EQ(app->room()->password(), "0042");
    EXPECT_EQ(app->screen(), Screen::race());

    ASSERT_EQ(creations().size(), 1u);
    const auto body = creations().front();
    EXPECT_EQ(body["title"], "Lớp 5A");
    EXPECT_EQ(body["password"], "0042");
    ASSERT_EQ(body["segs"].size(), 30u);
    // The first chunk sent is the first of the lesson, so the cut keeps the beginning and drops
    // the end.
    EXPECT_EQ(body["segs"][0], app->lesson("L40-u1")->paras[0][0].en);
    for (const auto &r : server.requests()) {
        if (r.method == "POST") {
            EXPECT_EQ(r.header("authorization"), "Bearer tok-1");
        }
    }
    // The player joins the new room with the same password.
    ASSERT_TRUE(waitUntil([&] { return handshakeQueries().size() == 1; }));
    EXPECT_EQ(handshakeQueries().front().value("pw"), "0042");

    // A unit without a lesson makes a room without chunks.
    testsupport::await(app->createRoom("Trống", "", "V9-u1"));
    ASSERT_EQ(creations().size(), 2u);
    EXPECT_TRUE(creations().back()["segs"].empty());
}

TEST_F(RoomEntry, AFailedCreationEntersNothing) {
    server.setCreateReply(testsupport::Reply{500, "{}", "application/json", {}, 0});
    // Signed in, so the request really goes out and the failure comes from the server's 500 and
    // not from the 401 check.
    auto app = signedIn();
    const Screen before = app->screen();
    EXPECT_THROW(testsupport::await(app->createRoom("Lớp", "", "U03-v-u1")),
                 kqcompete::RoomAPIError);
    EXPECT_EQ(app->room(), nullptr);
    EXPECT_EQ(app->screen(), before);
}

TEST_F(RoomEntry, LeavingClosesTheRoomAndShowsTheCompetePane) {
    auto app = make();
    // There is nothing to close here, yet the screen and the section must still change.
    app->leaveRoom(); // with no room
    EXPECT_EQ(app->screen(), Screen::main());
    EXPECT_EQ(app->section(), Pane{Pane::Kind::compete});

    const QString code = server.addRoom("A", "", {"one"});
    app->enterRoom(code, "");
    // Waits for the socket to open first: otherwise the later wait for zero open sockets could
    // succeed before there was anything to close.
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(code) == 1; }));
    app->leaveRoom();
    EXPECT_EQ(app->room(), nullptr);
    EXPECT_EQ(app->screen(), Screen::main());
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(code) == 0; }));
    EXPECT_EQ(server.closes().back().closeCode, 1000);
    testsupport::settle(1300); // past the reconnection delay: nothing comes back
    // A model that reconnected after the leave would have made a second handshake.
    EXPECT_EQ(server.handshakes(), 1);
}
