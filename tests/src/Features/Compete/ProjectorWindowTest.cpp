/*
 * Opens projector windows against the fixture's room server and checks their page, ranking, join
 * QR code, scale and theme. Most tests add a room, open a window by room code and password, then
 * wait for a page name before reading the rest, because room state arrives through the event loop.
 * Open windows are found again through static calls keyed by that pair, so a window left over from
 * one test could change what the next one counts or finds.
 */
#include "Features/Compete/ProjectorWindow.h"

#include "Features/Compete/RaceBoards.h"
#include "Features/Compete/RaceView.h"
#include "Features/Compete/RaceViewModels.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "KQCompete/RoomAPI.h"
#include "RoomScreenFixture.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using competetest::RoomScreenFixture;
using features::compete::ProjectorKey;
using features::compete::ProjectorWindow;
using kqcompete::RoomState;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

// Closes the projectors a test leaves open, including after a failed ASSERT has cut the test
// short.
struct ProjectorTest : RoomScreenFixture {
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ProjectorWindow *>(w))
                w->close();
        // Deferred deletions otherwise wait for an event loop to run, so they are flushed here,
        // for all objects, before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(ProjectorTest, OneWindowPerKeyShowingTheRoomsRanking) {
    const QString code = server.addRoom("Lớp 5A", "0042", {"Xin chào các bạn"});
    app->enterRoom(code, "0042");
    addPlayer(code, "p2", "Trần Thị Bích", 7);
    // The projector joins as a second client beside the app's own, with a "view-" pid, so the
    // server sees two connections to one room.
    ProjectorWindow *w = ProjectorWindow::open(app, {code, "0042"});
    ASSERT_TRUE(waitUntil([&] { return w->page() == "lobby"; }));
    EXPECT_TRUE(w->room()->projector());
    EXPECT_TRUE(w->room()->pid().startsWith("view-"));
    EXPECT_EQ(w->windowTitle(), "Màn chiếu");
    EXPECT_GE(w->minimumWidth(), 800);

    // The key is the code and password together: the same pair returns the existing window, while
    // the same code with another password gets its own.
    EXPECT_EQ(ProjectorWindow::open(app, {code, "0042"}), w);
    EXPECT_EQ(ProjectorWindow::openCount(), 1);
    ProjectorWindow *other = ProjectorWindow::open(app, {code, "other"});
    EXPECT_NE(other, w);
    EXPECT_EQ(ProjectorWindow::openCount(), 2);
    other->close();

    // Bích has 7 and the first player now gets 3, so she must lead the ranking although she joined
    // later.
    server.change(code, [](RoomState &s) {
        s.phase = RoomState::Phase::run;
        s.text = "Xin chào các bạn";
        s.players[0].score = 3;
    });
    ASSERT_TRUE(waitUntil([&] { return w->page() == "run"; }));
    // The projector and the app receive the change on separate connections. Both must have reached
    // the run phase before their rankings can be compared.
    ASSERT_TRUE(waitUntil([&] {
        return app->room()->state() && app->room()->state()->phase == RoomState::Phase::run;
    }));
    const auto rows = w->ranking()->rows();
    // The expected rows use no local player and the live form, so no row is marked as the viewer's
    // own.
    EXPECT_EQ(rows, features::compete::rankingRows(*app->room()->state(), std::nullopt, true));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Trần Thị Bích");
}

TEST_F(ProjectorTest, TheLobbyQRCodeIsTheJoinLink) {
    // Without a password the link has no fragment; with "0042" it has one. The decoded text must
    // match the encoded link in both cases.
    for (const QString &password : {QString(), QStringLiteral("0042")}) {
        SCOPED_TRACE(password.toStdString());
        const QString code = server.addRoom("Lớp 5A", password, {"abc"});
        ProjectorWindow *w = ProjectorWindow::open(app, {code, password});
        ASSERT_TRUE(waitUntil([&] { return w->page() == "lobby"; }));
        const QUrl link = app->roomAPI().joinURL(code, password);
        EXPECT_EQ(competetest::decodedQR(w->qrImage(), dir.filePath("lobby.png")),
                  link.toString(QUrl::FullyEncoded));
        EXPECT_EQ(link.hasFragment(), !password.isEmpty());
        w->close();
    }
}

TEST_F(ProjectorTest, ClosingEndsTheSocketWith1000AndNoReconnection) {
    const QString code = server.addRoom("Lớp 5A", "", {"abc"});
    ProjectorWindow *w = ProjectorWindow::open(app, {code, ""});
    ASSERT_TRUE(waitUntil([&] { return w->page() == "lobby"; }));
    const QString pid = w->room()->pid();
    // Counted once the lobby is up, so the projector's own handshake is already included and any
    // later rise means a reconnection.
    const int handshakes = server.handshakes();
    w->close();
    // The close is recorded by the server asynchronously, so its pid and code are read only after
    // the socket count drops to zero.
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(code) == 0; }));
    ASSERT_FALSE(server.closes().empty());
    EXPECT_EQ(server.closes().back().pid, pid);
    EXPECT_EQ(server.closes().back().closeCode, 1000);
    settle(1300); // past the reconnection delay
    EXPECT_EQ(server.handshakes(), handshakes);
}

TEST_F(ProjectorTest, CtrlWClosesTheActiveProjector) {
    const QString code = server.addRoom("Lớp 5A", "", {"abc"});
    // A QPointer turns null if closing deletes the window, and the wait below asks the lookup
    // instead of touching the window.
    QPointer<ProjectorWindow> w = ProjectorWindow::open(app, {code, ""});
    ASSERT_TRUE(waitUntil([&] { return w->page() == "lobby"; }));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return ProjectorWindow::find({code, ""}) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return server.openSockets(code) == 0; }));
}

TEST_F(ProjectorTest, ARefusalShowsTheErrorView) {
    // The refusal has to be set up before the window opens, since opening starts the handshake.
    server.refuseHandshakes(404);
    ProjectorWindow *w = ProjectorWindow::open(app, {"123456", ""});
    ASSERT_TRUE(waitUntil([&] { return w->page() == "error"; }));
    EXPECT_EQ(*w->room()->error(), kqcompete::RoomClient::refusalText(404));
}

TEST_F(ProjectorTest, ScaleFollowsTheWidth) {
    const QString code = server.addRoom("Lớp 5A", "", {"abc"});
    ProjectorWindow *w = ProjectorWindow::open(app, {code, ""});
    // At 800 wide the scale stays at 1 instead of shrinking; at 1650 it is 1650 / 1100 = 1.5.
    w->resize(800, 600);
    EXPECT_EQ(w->scale(), 1);
    w->resize(1650, 900);
    EXPECT_EQ(w->scale(), 1.5);
}

// Opened from a race screen in a dark theme, the projector is dark too, and it follows the
// learner's theme as it changes.
TEST_F(ProjectorTest, TheProjectorWearsTheThemeOfTheWindowItIsOpenedFrom) {
    const QString code = server.addRoom("Lớp 5A", "", {"abc"});
    app->enterRoom(code, "");
    QWidget host;
    auto *context = new hqxthemekit::ThemeContext(&host);
    const auto light =
        hqxthemekit::AppThemeDefinition::classicFallback().resolved(false, std::nullopt);
    const auto dark =
        hqxthemekit::AppThemeDefinition::classicFallback().resolved(true, std::nullopt);
    // The dark theme is in place before the race view exists, so the projector has to pick it up
    // from the window it is opened from.
    context->setTheme(dark);
    context->attach(&host);
    auto *view = new features::compete::RaceView(app, speaker);
    auto *box = new QVBoxLayout(&host);
    // The layout gives the view to the host as a child, so the host deletes it at the end of the
    // test.
    box->addWidget(view);
    host.resize(1100, 760);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return view->page() == "lobby"; }));
    QPushButton *open = nullptr;
    for (auto *b : view->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Mở màn chiếu"))
            open = b;
    ASSERT_NE(open, nullptr);
    // The click opens the window synchronously, so it can be looked up at once under the code and
    // empty password used to enter the room.
    open->click();
    ProjectorWindow *w = ProjectorWindow::find({code, ""});
    ASSERT_NE(w, nullptr);
    const auto colourOf = [](QWidget *window) {
        // A pixel near the corner shows the painted background, which catches a theme that is set
        // but not drawn.
        const QImage shot = window->grab().toImage();
        return shot.pixelColor(2, 2).rgb();
    };
    EXPECT_EQ(hqxthemekit::ThemeContext::of(w)->theme().color.bgColor(), dark.color.bgColor());
    EXPECT_EQ(colourOf(w), dark.color.bgColor().rgb());
    // Only the host's context is changed. The projector must repaint from it with no wait in
    // between.
    context->setTheme(light);
    EXPECT_EQ(colourOf(w), light.color.bgColor().rgb());
}
