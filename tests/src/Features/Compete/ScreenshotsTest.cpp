// Renders every phase of the race screen and the projector's lobby offscreen, light and dark,
// with Vietnamese names. With QW_SCREENSHOTS set to a folder, the pictures are saved there to be
// looked at.

#include "Features/Compete/CompeteHub.h"
#include "Features/Compete/ProjectorWindow.h"
#include "Features/Compete/RaceView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "RoomScreenFixture.h"
#include "support/InterfaceSizes.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using competetest::RoomScreenFixture;
using features::compete::ProjectorWindow;
using features::compete::RaceView;
using kqcompete::RoomState;
using testsupport::waitUntil;

namespace {

struct Screenshots : RoomScreenFixture {
    // Checks that the picture is not null in every run, but writes it only when QW_SCREENSHOTS is
    // set. The folder must already exist, since QImage::save creates none and the assertion would
    // fail. A failed assertion here leaves this helper, not the test that called it.
    void save(const QImage &image, const QString &name) {
        ASSERT_FALSE(image.isNull());
        const QString folder = qEnvironmentVariable("QW_SCREENSHOTS");
        if (!folder.isEmpty()) {
            ASSERT_TRUE(image.save(QDir(folder).filePath(name + ".png")));
        }
    }
};

// The lobby loop reads all six names and the board reads the first five; a shorter array would be
// read past its end.
const char *const kNames[] = {"Nguyễn Văn An",  "Trần Thị Bích", "Lê Hoàng Cường",
                              "Phạm Ngọc Diệp", "Võ Minh Đức",   "Đặng Thu Hà"};

} // namespace

TEST_F(Screenshots, EveryPhaseLightAndDark) {
    // Three text scales, each light and dark. The scale becomes part of the file name, so 1.35 in
    // dark gives "race-lobby-dark-135.png" and no round overwrites another.
    for (const auto &[dark, scale] :
         {std::pair{false, 1.0}, std::pair{true, 1.0}, std::pair{false, 1.35},
          std::pair{true, 1.35}, std::pair{false, 1.5}, std::pair{true, 1.5}}) {
        SCOPED_TRACE(dark);
        SCOPED_TRACE(scale);
        const auto theme = hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, {});
        const QString suffix =
            QString(dark ? "-dark" : "-light") + QString("-%1").arg(qRound(scale * 100));
        // A new room for each round, so no players or phase carry over from the one before.
        const QString code =
            server.addRoom("Lớp 5A · Tiếng Anh", "0042", {"Tôi đang học tiếng Anh."});
        app->enterRoom(code, "0042");

        QWidget host;
        // The context, the layout and the view all belong to the host, which is on the stack, so
        // each round ends by deleting them.
        auto *context = new hqxthemekit::ThemeContext(&host);
        context->setTheme(theme);
        context->setUiScale(scale);
        context->attach(&host);
        // A bare QWidget would otherwise be grabbed with the default background behind the view.
        host.setPalette(hqxthemekit::themePalette(theme, host.palette()));
        host.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new RaceView(app, speaker);
        layout->addWidget(view);
        host.resize(1200, 735); // the default window less its menu bar
        host.show();
        // The app's own player is in the room before the six are added, which keeps it at
        // players[0] for the changes below.
        ASSERT_TRUE(waitUntil([&] { return view->page() == "lobby"; }));
        // Scores fall by 6, from 40 to 10, so the rows have a clear order.
        for (int i = 0; i < 6; ++i)
            addPlayer(code, "p" + std::to_string(i), kNames[i], 40 - 6 * i);
        // Index 3 is the third name added, because index 0 is the app's own player; the picture
        // then includes someone offline.
        server.change(code, [](RoomState &s) { s.players[3].online = false; });
        // Waits on the app's copy of the state, not the server's: one own player and six added
        // make 7.
        ASSERT_TRUE(waitUntil([&] { return app->room()->state()->players.size() == 7; }));
        testsupport::settleLayouts();
        save(host.grab().toImage(), "race-lobby" + suffix);

        server.change(code, [&](RoomState &s) {
            s.phase = RoomState::Phase::countdown;
            // The deadline is counted from the client's idea of the server's time, so it lies
            // ahead even if the two clocks differ.
            s.endsAt = app->room()->client().serverNow() + 2500;
        });
        ASSERT_TRUE(waitUntil([&] { return view->page() == "countdown"; }));
        save(host.grab().toImage(), "race-countdown" + suffix);

        server.change(code, [&](RoomState &s) {
            s.phase = RoomState::Phase::run;
            s.text = "Tôi đang học tiếng Anh.";
            s.n = 12;
            s.endsAt = app->room()->client().serverNow() + 12000;
            // Positions run 3, 6, up to 18. Index 0 is left out because its progress comes from
            // the keys typed below.
            for (std::size_t i = 1; i < s.players.size(); ++i)
                s.players[i].pos = std::int64_t(i * 3);
        });
        ASSERT_TRUE(waitUntil([&] { return view->page() == "run"; }));
        // The text has no x, so that key is a mistake wherever it lands and the picture includes
        // one.
        for (const char *ch : {"T", "o", "x", "i", " ", "d"}) {
            QTest::sendKeyEvent(QTest::Press, view, Qt::Key_unknown, QString::fromUtf8(ch),
                                Qt::NoModifier);
        }
        save(host.grab().toImage(), "race-run" + suffix);

        server.change(code, [&](RoomState &s) {
            s.phase = RoomState::Phase::between;
            s.endsAt = app->room()->client().serverNow() + 4200;
            // With seven players, last runs from 9 down to 3; the subtraction is unsigned, so more
            // than ten players would wrap around. An odd i gets rank i and an even one i + 2,
            // against a previous place of i + 1. So i = 1 climbs from 2 to 1, i = 2 drops from 3
            // to 4, and i = 6 would be 8 but is held at 7, its old place. The picture thus has
            // rises, falls and one unchanged.
            for (std::size_t i = 0; i < s.players.size(); ++i) {
                s.players[i].last = std::int64_t(9 - i);
                s.players[i].prev = std::int64_t(i + 1);
                // Places stay among the room's players.
                s.players[i].rank =
                    std::min(std::int64_t(i % 2 ? i : i + 2), std::int64_t(s.players.size()));
            }
            s.players[0].streak = 3;
            s.players[0].score = 31;
        });
        ASSERT_TRUE(waitUntil([&] { return view->page() == "between"; }));
        save(host.grab().toImage(), "race-between" + suffix);

        server.change(code, [](RoomState &s) { s.phase = RoomState::Phase::podium; });
        ASSERT_TRUE(waitUntil([&] { return view->page() == "podium"; }));
        save(host.grab().toImage(), "race-podium" + suffix);

        // Opened while the room is still on its podium; the change to lobby comes after, and the
        // wait below covers both.
        ProjectorWindow *projector = ProjectorWindow::open(app, {code, "0042"}, theme);
        server.change(code, [](RoomState &s) { s.phase = RoomState::Phase::lobby; });
        ASSERT_TRUE(waitUntil([&] { return projector->page() == "lobby"; }));
        testsupport::settleLayouts();
        save(projector->grab().toImage(), "projector-lobby" + suffix);
        server.change(code, [](RoomState &s) { s.phase = RoomState::Phase::run; });
        ASSERT_TRUE(waitUntil([&] { return projector->page() == "run"; }));
        save(projector->grab().toImage(), "projector-run" + suffix);
        projector->close();

        // Must follow the projector's pictures, since from here on new handshakes are refused.
        server.refuseHandshakes(403);
        app->enterRoom("777777", "sai");
        ASSERT_TRUE(waitUntil([&] { return view->page() == "error"; }));
        save(host.grab().toImage(), "race-error" + suffix);
        // Lifts the refusal, or the next round could not enter its room and would fail waiting for
        // the lobby.
        server.refuseHandshakes(0);
    }
}

TEST_F(Screenshots, CompetePaneLightAndDark) {
    kqcompete::Board board{1700000000, {}, std::nullopt};
    // Five rows with scores 120, 103, 86, 69 and 52.
    for (int i = 0; i < 5; ++i)
        board.rows.push_back({i + 1, kNames[i], 120 - 17 * i, 9 - i, false});
    // Place 14 lies outside the five rows, so the player's own row has to come from this field.
    board.me = kqcompete::BoardRow{14, "Lan Anh", 31, 3, true};
    // Set before any hub exists, so the first fetch already finds this board.
    server.setBoardReply(
        {200, QByteArray::fromStdString(kqcompete::encodeBoard(board)), "application/json", {}, 0});
    // A second coordinator, because the fixture's was created without an account. It shares the
    // same settings, whose roomsURL points at the local server.
    app::AppCoordinator::Options o;
    o.dir = dir.filePath("data");
    o.defaults = defaults.get();
    o.account = app::AccountSession{"tok", {"u", "lan.anh@example.com"}};
    auto host = app::AppCoordinator::create(o);
    for (const auto &[dark, scale] : {std::pair{false, 1.0}, std::pair{true, 1.0},
                                      std::pair{false, 1.5}, std::pair{true, 1.5}}) {
        SCOPED_TRACE(dark);
        const auto theme = hqxthemekit::AppThemeDefinition::classicFallback().resolved(dark, {});
        QWidget window;
        auto *context = new hqxthemekit::ThemeContext(&window);
        context->setTheme(theme);
        context->setUiScale(scale);
        context->attach(&window);
        hqxthemekit::ThemeStyle::apply(theme); // as every window's scene host does
        window.setPalette(hqxthemekit::themePalette(theme, window.palette()));
        window.setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The callback gives 42 whatever it is asked, so that number is the same in each picture.
        auto *hub = new features::compete::CompeteHub(host, [](int, int) { return 42; });
        layout->addWidget(hub);
        window.resize(1000, 900);
        window.show();
        // The board comes over the network; a picture taken sooner would lack its rows.
        ASSERT_TRUE(waitUntil([&] { return hub->board().has_value(); }));
        hub->codeField()->setFocus();
        hub->codeField()->setCode("1234");
        hub->passwordField()->setText("0042");
        // Lets the event loop run so that the focus and the typed text are drawn before the grab.
        QTest::qWait(50);
        save(window.grab().toImage(),
             QString("compete-pane") + (dark ? "-dark" : "-light") + (scale > 1 ? "-150" : ""));
    }
}
