/*
 * Drives a RoomModel against a local room server and compares what the model decides about each
 * key with what the server receives. A test changes the server's RoomState, waits until the model
 * shows that change, then types keys and checks the verdict, the position and the wrong places.
 * State arrives through the event loop, so a check made without that wait would still see the old
 * state. The fixture gives each test its own server and room, and the frames the server has
 * collected tell which keys were really sent.
 */
#include "App/Compete/RoomModel.h"

#include "support/EventLoop.h"
#include "support/RoomServer.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using features::compete::RoomModel;
using kqcompete::RoomState;
using testsupport::RoomServer;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

class RoomModelTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureCoreApp(); }
    void SetUp() override {
        // The server has to run before a test calls join, which takes its address; a failure here
        // keeps the test body from running.
        ASSERT_TRUE(server.start());
        server.trustCertificate();
        code = server.addRoom("Lớp 5A", "", {"xin chào"});
    }

    // An empty room means the one made in SetUp; another code lets a test ask for a room the
    // server does not have.
    std::unique_ptr<RoomModel> join(const QString &pid, bool projector = false,
                                    const QString &room = {}) {
        return std::make_unique<RoomModel>(room.isEmpty() ? code : room, QString(), "Lan", pid,
                                           std::nullopt, projector,
                                           kqcompete::RoomAPI(server.url(), nullptr));
    }
    // Puts the room into the run of chunk `i` with `text` and waits until the model has it.
    void run(RoomModel &model, std::int64_t i, const std::string &text) {
        server.change(code, [&](RoomState &s) {
            s.phase = RoomState::Phase::run;
            s.i = i;
            s.text = text;
        });
        // The phase alone is not enough: a room already in a run would pass at once with the old
        // chunk still in the model.
        ASSERT_TRUE(waitUntil([&] {
            return model.state() && model.state()->phase == RoomState::Phase::run &&
                   model.state()->i == i && model.state()->text == text;
        }));
    }
    int keysSent() const {
        int n = 0;
        for (const auto &f : server.frames())
            n += nlohmann::json::parse(f.text.toStdString()).value("t", "") == "k";
        // The comparison adds 1 for a key frame and 0 for others; a frame without "t" reads as an
        // empty string and is not counted.
        return n;
    }
    // Keys the server has received must reach `n`; then a little more time shows none extra.
    void expectKeysSent(int n) {
        // With n at 0 this holds immediately, so the pause below is what gives an unwanted key
        // time to arrive. Waiting for "at least" also ends the wait on a surplus, which the last
        // check then reports.
        EXPECT_TRUE(waitUntil([&] { return keysSent() >= n; }));
        settle(50);
        EXPECT_EQ(keysSent(), n);
    }

    RoomServer server;
    QString code;
};

} // namespace

TEST_F(RoomModelTest, NoKeysOutsideARun) {
    auto model = join("dev-1");
    EXPECT_FALSE(model->key("x")); // before the first state
    ASSERT_TRUE(waitUntil([&] { return model->state().has_value(); }));
    // The player has an entry, so the refusals below cannot come from a missing one.
    ASSERT_NE(model->me(), nullptr);
    for (auto phase : {RoomState::Phase::lobby, RoomState::Phase::countdown,
                       RoomState::Phase::between, RoomState::Phase::podium}) {
        SCOPED_TRACE(int(phase));
        // The text is set in each phase as well, leaving the phase as the only reason to refuse
        // the key.
        server.change(code, [&](RoomState &s) {
            s.phase = phase;
            s.text = "xin chào";
        });
        ASSERT_TRUE(waitUntil([&] { return model->state()->phase == phase; }));
        EXPECT_FALSE(model->key("x"));
    }
    run(*model, 0, "xin");
    // The opposite case: the phase is still run, but there is no text to type.
    server.change(code, [](RoomState &s) { s.text.reset(); });
    ASSERT_TRUE(waitUntil([&] { return !model->state()->text; }));
    EXPECT_FALSE(model->key("x"));
    expectKeysSent(0);
}

TEST_F(RoomModelTest, PlayersOnlyTypeWhilePlaying) {
    auto viewer = join("view-1", true); // a viewer has no entry
    auto model = join("dev-1");
    ASSERT_TRUE(waitUntil([&] { return model->me() && viewer->state(); }));
    run(*model, 0, "xin");
    // The viewer gets the state separately from the player, so run() having seen it in one model
    // says nothing about the other.
    ASSERT_TRUE(waitUntil([&] { return viewer->state()->phase == RoomState::Phase::run; }));
    EXPECT_EQ(viewer->me(), nullptr);
    EXPECT_FALSE(viewer->key("x"));
    // The viewer has no entry, so the first player is dev-1.
    server.change(code, [](RoomState &s) { s.players[0].playing = false; });
    ASSERT_TRUE(waitUntil([&] { return !model->me()->playing; }));
    EXPECT_FALSE(model->key("x"));
    expectKeysSent(0);
}

TEST_F(RoomModelTest, JudgesKeysLikeTheTypedLine) {
    auto model = join("dev-1");
    ASSERT_TRUE(waitUntil([&] { return model->me() != nullptr; }));
    // Folding: case, Vietnamese marks, typographic quote and dash; đ is its own letter.
    run(*model, 0, "abcdeC Ệ’—đ");
    struct Step {
        const char *typed;
        bool ok;
        int pos;
    };
    // The chunk has 11 characters. "D" matches "d" at 3, "c" matches "C" at 5, "e" matches "Ệ" at
    // 7, and the plain quote and hyphen match the typographic ones at 8 and 9. At 10 "d" is
    // refused, since only "đ" fits there. The last "x" comes after the end.
    const std::vector<Step> steps = {
        {" ", false, 0}, // a leading space is swallowed and not sent
        {"a", true, 1},  {"b", true, 2},  {"c", true, 3},   {"x", false, 3}, {"y", false, 3},
        {"D", true, 4},  {"e", true, 5},  {"c", true, 6},   {" ", true, 7},  {"e", true, 8},
        {"'", true, 9},  {"-", true, 10}, {"d", false, 10}, {"đ", true, 11}, {"x", false, 11},
    };
    int sent = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.typed);
        // Read before the key: "đ" moves the position from 10 to 11 and is still sent, whereas the
        // "x" after it starts at 11 and is not.
        const bool atEnd = model->pos() == 11;
        EXPECT_EQ(model->key(QString::fromUtf8(s.typed)), s.ok);
        EXPECT_EQ(model->pos(), s.pos);
        // Wrong keys inside the chunk are sent too. Of the 16 steps only the leading space and the
        // final "x" are left out, which gives 14 frames: 11 right keys and 3 wrong ones.
        if (!(s.pos == 0 && !s.ok) && !atEnd)
            ++sent;
        if (QByteArray(s.typed) == "y") {
            // "x" and "y" both missed at position 3, which is recorded once.
            EXPECT_EQ(model->bad(), std::set<int>{3});
            EXPECT_TRUE(model->wrongNow());
        }
        if (QByteArray(s.typed) == "D") {
            EXPECT_FALSE(model->wrongNow());
        }
    }
    EXPECT_EQ(model->bad(), (std::set<int>{3, 10}));
    expectKeysSent(sent);
    // The last frame holds the letter as typed, with its mark, not a folded form.
    EXPECT_EQ(nlohmann::json::parse(server.frames().back().text.toStdString()).at("c"), "đ");
}

TEST_F(RoomModelTest, ChunkChangesResetTheBookkeeping) {
    auto model = join("dev-1");
    ASSERT_TRUE(waitUntil([&] { return model->me() != nullptr; }));
    run(*model, 0, "abc");
    EXPECT_FALSE(model->key("x"));
    EXPECT_TRUE(model->key("a"));
    // The same chunk again (the server counted the keys): only the state changes.
    server.change(code, [](RoomState &s) {
        // The server's position lags behind the model's 1 here. Within a chunk the model's own
        // count must win, or typed letters would be taken back.
        s.players[0].pos = 0;
        s.title = "same chunk";
    });
    ASSERT_TRUE(waitUntil([&] { return model->state()->title == "same chunk"; }));
    EXPECT_EQ(model->pos(), 1);
    EXPECT_EQ(model->bad(), std::set<int>{0});

    // The next chunk takes the server's position.
    server.change(code, [](RoomState &s) {
        s.i = 1;
        s.n = 2;
        s.text = "def";
        s.players[0].pos = 2;
    });
    ASSERT_TRUE(waitUntil([&] { return model->state()->i == 1; }));
    EXPECT_EQ(model->pos(), 2);
    EXPECT_TRUE(model->bad().empty());
    // Leaves a wrong place and the wrong flag behind, so the change of phase below has something
    // to clear.
    EXPECT_FALSE(model->key("x"));
    EXPECT_TRUE(model->wrongNow());

    // The chunk index and text stay as they are; leaving the run is enough to reset the position
    // and the marks.
    server.change(code, [](RoomState &s) {
        s.phase = RoomState::Phase::between;
        s.players[0].pos = 0;
    });
    ASSERT_TRUE(waitUntil([&] { return model->state()->phase == RoomState::Phase::between; }));
    EXPECT_EQ(model->pos(), 0);
    EXPECT_TRUE(model->bad().empty());
    EXPECT_FALSE(model->wrongNow());
}

TEST_F(RoomModelTest, StateNotifiesOnlyWhenItDiffers) {
    auto model = join("dev-1");
    int changes = 0;
    // Connected before the event loop runs again, so the first state is counted as well.
    QObject::connect(model.get(), &RoomModel::stateChanged, [&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return model->state().has_value(); }));
    EXPECT_EQ(changes, 1);
    // Encoding the model's own state gives a message that decodes to an equal one.
    const QByteArray same = QByteArray::fromStdString(kqcompete::encodeRoomState(*model->state()));
    server.sendText(code, same);
    server.sendText(code, same);
    // The new title marks the end of the wait. It follows the two repeats, so a count of 2 means
    // the first state and this one, with nothing for the repeats.
    server.change(code, [](RoomState &s) { s.title = "next"; });
    ASSERT_TRUE(waitUntil([&] { return model->state()->title == "next"; }));
    EXPECT_EQ(changes, 2);
}

TEST_F(RoomModelTest, ARefusalSetsTheError) {
    // The server only knows the room from SetUp, so this code is refused: one error, and no state
    // at all.
    auto model = join("dev-1", false, "nope");
    int changes = 0;
    QObject::connect(model.get(), &RoomModel::errorChanged, [&] { ++changes; });
    ASSERT_TRUE(waitUntil([&] { return model->error().has_value(); }));
    EXPECT_EQ(*model->error(), "Không có phòng với mã này.");
    EXPECT_FALSE(model->state());
    EXPECT_EQ(changes, 1);
}
