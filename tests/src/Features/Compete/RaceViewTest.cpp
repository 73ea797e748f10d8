/*
 * Drives the race screen with key events and clicks against a room service on this machine, then
 * reads back the page shown, the sounds the fake speaker logged and the frames the server
 * received. A room is added to the server and entered through the coordinator, and the view
 * follows the state that comes back. That state arrives over a connection, so page changes are
 * awaited, while the effects of a key on the room model and the drawn chunk are checked at once.
 */
#include "Features/Compete/RaceView.h"

#include "DesignSystem/BigButton.h"
#include "DesignSystem/SystemIcons.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Compete/ChunkLine.h"
#include "RoomScreenFixture.h"

#include <QTest>

using competetest::RoomScreenFixture;
using features::compete::RaceView;
using features::compete::RoomModel;
using kqcompete::RoomState;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

struct RaceViewTest : RoomScreenFixture {
    // Types one character as the keyboard would.
    static void type(QWidget *w, const QString &ch) {
        // The key code is Key_unknown, so the character travels in the event's text alone; the
        // view has to read the text for any of these tests to pass.
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, ch, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, ch, Qt::NoModifier);
    }
    // Skips buttons that are hidden, including those on a page not currently shown, so a click
    // lands on the page the player sees. Gives null when nothing matches, which callers must
    // check.
    static designsystem::BigButton *button(QWidget *root, const QString &title) {
        for (auto *b : root->findChildren<designsystem::BigButton *>())
            if (b->text() == title && b->isVisible())
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(RaceViewTest, WithoutARoomNothingIsTaken) {
    RaceView view(app, speaker);
    view.show();
    EXPECT_EQ(view.page(), "none");
    type(&view, "a");
    EXPECT_TRUE(speaker->log.empty());
}

TEST_F(RaceViewTest, AHostRacesFromLobbyToPodiumAndBack) {
    // Two chunks, the first 8 characters long; the positions checked below count within "Xin
    // chào".
    const QString code = server.addRoom("Lớp 5A", "", {"Xin chào", "bạn"});
    app->enterRoom(code, "");
    RaceView view(app, speaker);
    view.resize(1100, 760);
    view.show();
    EXPECT_EQ(view.page(), "connecting");
    ASSERT_TRUE(waitUntil([&] { return view.page() == "lobby"; }));
    RoomModel *room = app->room();
    ASSERT_TRUE(room->me() && room->me()->host);
    // The test sends its keys straight to the view, so this check alone shows that a real keyboard
    // would reach it too.
    EXPECT_TRUE(view.hasFocus());

    // Return starts the race (the host, in the lobby).
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.page() == "run"; }));
    EXPECT_EQ(framesOfType("start"), 1);

    // A wrong key sounds and is sent; held keys and Ctrl+ are not taken.
    type(&view, "z");
    // The last argument marks the event as an auto-repeat, as when a key is held down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x", true);
    QCoreApplication::sendEvent(&view, &repeat);
    QTest::keyClick(&view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(speaker->log, std::vector<std::string>{"sfx wrong"});
    // A wrong key leaves the position where it was: z is refused at 0, so X is still the character
    // due.
    EXPECT_EQ(room->pos(), 0);
    EXPECT_TRUE(room->wrongNow());
    // Vietnamese as typed, marks and case folded by the judge.
    for (const char *ch : {"X", "i", "n", " ", "c", "h", "à", "o"})
        type(&view, QString::fromUtf8(ch));
    // "Xin chào" takes 8 keys: the space counts as one and so does à, although it is two bytes in
    // UTF-8.
    EXPECT_EQ(room->pos(), 8);
    // Position 0 stays in the set after X is accepted there, so a corrected mistake is still
    // remembered.
    EXPECT_EQ(room->bad(), std::set<int>{0});
    EXPECT_EQ(speaker->log.size(), 1u);
    // Nine frames are z and the eight right keys. The held x and Ctrl+Q would make more, and the
    // exact list below rules them out.
    ASSERT_TRUE(waitUntil([&] { return keysFrom(room->pid()).size() == 9; }));
    EXPECT_EQ(keysFrom(room->pid()),
              (std::vector<std::string>{"z", "X", "i", "n", " ", "c", "h", "à", "o"}));
    // Past the end every key is wrong; with sounds off nothing plays.
    type(&view, "!");
    EXPECT_EQ(speaker->log.size(), 2u);
    app->update([](apptypes::SaveData &s) { s.prefs.sounds = false; });
    type(&view, "!");
    EXPECT_EQ(speaker->log.size(), 2u);

    // The phase is changed on the server directly, so the test need not wait for a race to run
    // out.
    server.change(code, [](RoomState &s) { s.phase = RoomState::Phase::between; });
    ASSERT_TRUE(waitUntil([&] { return view.page() == "between"; }));
    server.change(code, [](RoomState &s) { s.phase = RoomState::Phase::podium; });
    ASSERT_TRUE(waitUntil([&] { return view.page() == "podium"; }));
    auto *lobby = button(&view, "Về sảnh");
    ASSERT_NE(lobby, nullptr);
    lobby->click();
    ASSERT_TRUE(waitUntil([&] { return view.page() == "lobby"; }));
    EXPECT_EQ(framesOfType("lobby"), 1);
}

TEST_F(RaceViewTest, APlayerWhoIsNotTheHostStartsNothing) {
    const QString code = server.addRoom("Lớp 5A", "", {"abc"});
    // Both changes come before enterRoom, so the app's player joins a room that already has a
    // host.
    addPlayer(code, "someone-else", "Minh", 0); // the first player is the host
    server.change(code, [](RoomState &s) { s.players[0].host = true; });
    app->enterRoom(code, "");
    RaceView view(app, speaker);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.page() == "lobby"; }));
    EXPECT_FALSE(app->room()->me()->host);
    QTest::keyClick(&view, Qt::Key_Return);
    // A frame that must not come cannot be waited for; this leaves time for a stray start to reach
    // the server before the count.
    settle(100);
    EXPECT_EQ(framesOfType("start"), 0);
    EXPECT_TRUE(speaker->log.empty());
}

// The header's title carries the checkered flag, before the first state and with the room's title,
// and the room code stands right after it.
TEST_F(RaceViewTest, TheRoomTitleCarriesTheFlag) {
    const QString code = server.addRoom("Lớp 5A", "", {"abc"});
    app->enterRoom(code, "");
    RaceView view(app, speaker);
    view.resize(1100, 760);
    view.show();
    auto *title = view.findChild<designsystem::IconLabel *>("roomTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->iconName(), "flag.checkered");
    EXPECT_TRUE(designsystem::SystemIcons::has(title->iconName()));
    EXPECT_EQ(title->label()->text(), "Phòng thi");
    ASSERT_TRUE(waitUntil([&] { return view.page() == "lobby"; }));
    EXPECT_EQ(title->label()->text(), "Lớp 5A");
    // The room code follows the title at the header's spacing; the free width lies after it.
    QCoreApplication::processEvents();
    const QLabel *codeLabel = nullptr;
    // Found by its text, since the code differs from room to room.
    for (const QLabel *l : view.findChildren<QLabel *>())
        if (l->text() == "Mã " + code)
            codeLabel = l;
    ASSERT_NE(codeLabel, nullptr);
    // x() is relative to the parent, so the gap measured below means something only when both
    // widgets share one.
    EXPECT_EQ(codeLabel->parentWidget(), title->parentWidget());
    // A title stretched past its size hint would push the code away even with normal spacing.
    EXPECT_LE(title->width(), title->sizeHint().width());
    EXPECT_LE(codeLabel->x() - (title->x() + title->width()), 16);
}

TEST_F(RaceViewTest, RefusalsShowTheErrorView) {
    for (int status : {409, 404, 403}) {
        SCOPED_TRACE(status);
        // Set before enterRoom, because the refusal answers the handshake that call begins.
        server.refuseHandshakes(status);
        app->enterRoom("999999", "");
        RaceView view(app, speaker);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.page() == "error"; }));
        EXPECT_EQ(*app->room()->error(), kqcompete::RoomClient::refusalText(status));
    }
}

TEST_F(RaceViewTest, TheChunkFollowsEveryKey) {
    const QString code = server.addRoom("Lớp 5A", "", {"ab"});
    app->enterRoom(code, "");
    RaceView view(app, speaker);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.page() == "lobby"; }));
    QTest::keyClick(&view, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return view.page() == "run"; }));
    auto *line = view.findChild<features::compete::ChunkLine *>();
    ASSERT_NE(line, nullptr);
    type(&view, "a");
    // Drawn at once, without waiting for the server.
    ASSERT_EQ(line->cells().size(), 2u);
    // After "a" the cell at index 1 is due, hence the accent; "x" in place of "b" keeps it due and
    // turns the same cell to danger.
    EXPECT_EQ(line->cells()[1].mark, features::compete::ChunkCell::Mark::accent);
    type(&view, "x");
    EXPECT_EQ(line->cells()[1].mark, features::compete::ChunkCell::Mark::danger);
}
