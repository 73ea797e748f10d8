/*
 * Drives the actions of the menu bar by their string keys and checks what each trigger does to the
 * coordinator, the updater, the quit guard or a window. Tests of single items build a bare
 * QMenuBar, a QuitGuard and a Menus over the fixture's context; those on the shortcut sheet and
 * full screen use a whole MainWindow. The coordinator is the shared state: a test changes it
 * directly or through an item, then reads the items' text and enabled flag at once, with no event
 * loop turn between. Where a result needs the network or a new window, the test polls for it.
 */
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "Features/Study/ShortcutsSheet.h"
#include "KQProgress/AppUpdater.h"
#include "Localization/Localization.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/Menus.h"
#include "Program/Shell/QuitGuard.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"
#include "support/ReleaseServer.h"

namespace {

struct MenusTest : shelltest::ShellFixture {};

TEST_F(MenusTest, ItemsFollowTheLearnersStateAndTogglesAreStored) {
    QMenuBar bar;
    shell::QuitGuard guard(app);
    shell::Menus menus(context, guard, &bar);
    // Both preferences are set by hand so that the first texts do not hang on defaults. They start
    // opposite, one off and one on, so the two triggers cover both directions.
    app->update([](apptypes::SaveData &s) {
        s.prefs.sayShow = false;
        s.prefs.showKeyboard = true;
    });
    QAction *sayShow = menus.action("sayShow");
    ASSERT_NE(sayShow, nullptr);
    // The text offers the mode a trigger would switch to, not the present one: with sayShow false
    // it names "Nghe rồi gõ", and once sayShow is true it names "Nhìn rồi gõ".
    EXPECT_EQ(sayShow->text(), QStringLiteral("Chuyển sang Nghe rồi gõ"));
    EXPECT_EQ(sayShow->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    sayShow->trigger();
    EXPECT_TRUE(app->save().prefs.sayShow);
    EXPECT_EQ(sayShow->text(), QStringLiteral("Chuyển sang Nhìn rồi gõ"));

    QAction *keyboard = menus.action("keyboard");
    EXPECT_EQ(keyboard->text(), QStringLiteral("Ẩn bàn phím ảo"));
    keyboard->trigger();
    EXPECT_FALSE(app->save().prefs.showKeyboard);
    EXPECT_EQ(keyboard->text(), QStringLiteral("Hiện bàn phím ảo"));

    // A guest cannot sync; study items wait for a pending round.
    EXPECT_FALSE(menus.action("sync")->isEnabled());
    EXPECT_TRUE(menus.action("next")->isEnabled());
    // Only the presence of a pending round matters for the enabled flags, so neither a title nor a
    // save callback is given.
    appservices::Pending p;
    p.done = 1;
    p.total = 2;
    app->setPending(p);
    EXPECT_FALSE(menus.action("next")->isEnabled());
    EXPECT_FALSE(menus.action("review")->isEnabled());
    app->setPending(std::nullopt);
    EXPECT_TRUE(menus.action("review")->isEnabled());
}

TEST_F(MenusTest, HintItemsNameTheirLevelAndWaitForATypingScreen) {
    QMenuBar bar;
    shell::QuitGuard guard(app);
    shell::Menus menus(context, guard, &bar);
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        QAction *hint = menus.action(QStringLiteral("hint%1").arg(n));
        ASSERT_NE(hint, nullptr);
        // The key codes of the digits follow one another, so Key_0 + n gives Ctrl+0 for level 0 up
        // to Ctrl+3 for level 3.
        EXPECT_EQ(hint->shortcut(), QKeySequence(Qt::CTRL | (Qt::Key_0 + n)));
        EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Gợi ý %1 · ").arg(n)));
        // The prefix has the same length for each one-digit level, so a longer text means that a
        // name follows the separator.
        EXPECT_GT(hint->text().size(), QStringLiteral("Gợi ý 0 · ").size());
        EXPECT_FALSE(hint->isEnabled());
    }
    app->setScreen(app::Screen::typing("unit-1", apptypes::Skill::vocab));
    EXPECT_TRUE(menus.action("hint2")->isEnabled());
    app->setScreen(app::Screen::main());
    EXPECT_FALSE(menus.action("hint2")->isEnabled());
}

TEST_F(MenusTest, UpdateItemShowsSettingsAndChecksAloudDisabledWhileBusy) {
    testsupport::ReleaseServer release;
    ASSERT_TRUE(release.start());
    // The manifest request is answered with 404, so the check ends in the failed state without a
    // release to offer.
    release.manifestStatus = 404;
    kqprogress::AppUpdater::Options o;
    o.currentVersion = "1.0.0";
    o.manifestURL = release.manifestURL();
    kqprogress::AppUpdater updater(o);
    // The updater is in the context before Menus is built, so the item has one to work with from
    // the start.
    context.updater = &updater;
    QMenuBar bar;
    shell::QuitGuard guard(app);
    shell::Menus menus(context, guard, &bar);

    QAction *item = menus.action("checkForUpdates");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(app->section().kind, app::Pane::Kind::settings);
    EXPECT_EQ(app->screen().kind, app::Screen::Kind::main);
    // Read straight after the trigger: the check must already be under way, and its busy state
    // must already have disabled the item.
    EXPECT_EQ(updater.state().kind, kqprogress::AppUpdater::State::Kind::checking);
    EXPECT_FALSE(item->isEnabled());
    // Not silent: a failed feed shows as a failure, and the item is usable again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !updater.state().busy(); }, 10000));
    EXPECT_EQ(updater.state().kind, kqprogress::AppUpdater::State::Kind::failed);
    EXPECT_TRUE(item->isEnabled());
    // The updater is a local and dies with this test, while the context belongs to the fixture;
    // left set, the pointer would dangle during teardown.
    context.updater = nullptr;
}

// In English every menu and every item of the menu bar reads in English; only the program's name
// stays as it is.
TEST_F(MenusTest, EveryTitleOfTheMenuBarIsLookedUp) {
    // Builds a new set of menus on each call, so every text is looked up in the language set at
    // that moment. The list holds each menu's title followed by its items, in a fixed order, so
    // the same index means the same entry in both languages.
    const auto titles = [this] {
        QMenuBar bar;
        shell::QuitGuard guard(app);
        shell::Menus menus(context, guard, &bar);
        QStringList out;
        for (QAction *menu : bar.actions()) {
            out << menu->text();
            for (QAction *item : menu->menu()->actions())
                if (!item->isSeparator())
                    out << item->text();
        }
        return out;
    };
    const QStringList vi = titles();
    l10n::setLanguage("en");
    const QStringList en = titles();
    // Put back before the first ASSERT: a failing ASSERT leaves the test at once, and the tests
    // after it would run in English.
    l10n::setLanguage("vi");
    ASSERT_EQ(vi.size(), en.size());
    // Two empty lists would also have equal sizes, and the loop would then pass without comparing
    // anything.
    ASSERT_GT(vi.size(), 10);
    for (qsizetype i = 0; i < vi.size(); ++i) {
        if (vi[i] != QStringLiteral("Quenwick Grove")) {
            EXPECT_NE(en[i], vi[i]);
        }
    }
}

TEST_F(MenusTest, QuitGoesThroughTheGuard) {
    QMenuBar bar;
    shell::QuitGuard guard(app);
    shell::Menus menus(context, guard, &bar);
    QAction *quit = menus.action("quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // No round is pending, so the guard quits without a confirm callback having been set.
    quit->trigger();
    EXPECT_TRUE(guard.quitting());
}

TEST_F(MenusTest, SettingsOpenInTheirOwnWindowAtTheFirstTab) {
    QMenuBar bar;
    shell::QuitGuard guard(app);
    shell::Menus menus(context, guard, &bar);
    QAction *item = menus.action("settings");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    item->trigger();
    settings::SettingsWindow *window = settings::SettingsWindow::current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->view()->tabs()->currentIndex(), 0);
    EXPECT_EQ(app->section().kind, app::Pane::Kind::home); // the main window stays where it was
    window->close();
    // A deferred delete is carried out by an event loop, and none runs here. Sending it by hand
    // lets a window that deletes itself on close go before the fixture's objects do.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MenusTest, ShortcutSheetOpensFromTheMenuAndItsCloseButtonClearsTheFlag) {
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    QAction *item = window.menus()->action("shortcuts");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Slash));
    item->trigger();
    EXPECT_TRUE(app->showShortcuts());
    studyscreen::ShortcutsSheet *sheet = nullptr;
    // The flag is set at once, but the sheet may come up only with a later turn of the event loop,
    // so the lookup is repeated until it is found and visible.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = window.findChild<studyscreen::ShortcutsSheet *>();
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    item->trigger(); // already shown: no second sheet
    // Gives a wrongly opened second sheet the time to appear before the children are counted.
    testsupport::settle();
    EXPECT_EQ(window.findChildren<studyscreen::ShortcutsSheet *>().size(), 1);
    sheet->closeButton()->click();
    EXPECT_FALSE(app->showShortcuts());
}

// The sheet is 760 points wide in plain points, whatever the interface size, and as tall as its
// content; its close button ends at the padding on the right.
TEST_F(MenusTest, TheShortcutSheetIs760WideAtEveryScale) {
    // Pins the system's font size, so the sizes measured below do not depend on the machine's
    // settings.
    context.systemBodySize = [] { return 13.0; };
    std::map<int, double> closeFont; // the close button's font size by interface size
    for (const int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        app->update([percent](apptypes::SaveData &s) { s.prefs.scale = percent; });
        shell::QuitGuard guard(app);
        shell::MainWindow window(context, guard);
        window.show();
        window.menus()->action("shortcuts")->trigger();
        studyscreen::ShortcutsSheet *sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            sheet = window.findChild<studyscreen::ShortcutsSheet *>();
            return sheet && sheet->isVisible();
        }));
        testsupport::settle();
        EXPECT_EQ(sheet->width(), 760);
        EXPECT_EQ(sheet->height(), sheet->sizeHint().height());
        // The button's corner is mapped into the sheet's coordinates. QRect::right() is left +
        // width - 1, so the outer edge is right() + 1, expected at 760 - 24 = 736.
        const QRect close(sheet->closeButton()->mapTo(sheet, QPoint(0, 0)),
                          sheet->closeButton()->size());
        EXPECT_EQ(close.right() + 1, 760 - 24);
        EXPECT_LE(close.bottom() + 1, sheet->height() - 24);
        const QFont font = sheet->closeButton()->font();
        // QFont gives a pixel size of -1 when the font was set in points; the point size is taken
        // then. The ratio below needs the same unit in both rounds.
        closeFont[percent] = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        sheet->closeButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The tolerance leaves room for rounding to whole pixels: 13 and 20, for example, give 1.54.
    EXPECT_NEAR(closeFont[150] / closeFont[100], 1.5, 0.1);
}

TEST_F(MenusTest, CtrlAltFTogglesFullScreenAsTheShortcutSheetSays) {
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    // Window shortcuts fire only in the active window, so the key press below would do nothing
    // before activation.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAction *item = window.menus()->action("fullScreen");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    EXPECT_EQ(item->text(), QString::fromUtf8("Toàn màn hình"));
    // The same key is pressed twice: the first press must enter full screen from the plain shown
    // window, the second must leave it.
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "enter" : "leave");
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(window.isFullScreen(), full);
    }
}

} // namespace
