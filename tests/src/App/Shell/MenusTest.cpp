/*
 * Checks that menu actions mirror the app's state and write back to it. Two tests attach the menus
 * to a bare menu bar and trigger actions by name, then read the result from the saved preferences,
 * the action's text or the quit guard. The last goes through a whole main window, because the
 * shortcuts item only raises a flag and the sheet it leads to belongs to the window.
 */
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>

#include "Features/Study/ShortcutsSheet.h"
#include "Shell/MainWindow.h"
#include "Shell/Menus.h"
#include "Shell/QuitGuard.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

struct MenusTest : shelltest::ShellFixture {};

TEST_F(MenusTest, ItemsFollowTheLearnersStateAndTogglesAreStored) {
    QMenuBar bar;
    shell::QuitGuard guard(app);
    // Built before the preferences are changed, so the texts checked below show that existing
    // actions follow a later update.
    shell::Menus menus(context, guard, &bar);
    app->update([](apptypes::SaveData &s) {
        s.prefs.sayShow = false;
        s.prefs.showKeyboard = true;
    });
    QAction *sayShow = menus.action("sayShow");
    ASSERT_NE(sayShow, nullptr);
    // The label names the mode a trigger would switch to, not the current one: with sayShow false
    // it offers "Nghe", and once true it offers "Nhìn". The keyboard item below works the same
    // way.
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
    // One of two done makes an unfinished round, which blocks both "next" and "review" until the
    // pending value is removed again.
    appservices::Pending p;
    p.done = 1;
    p.total = 2;
    app->setPending(p);
    EXPECT_FALSE(menus.action("next")->isEnabled());
    EXPECT_FALSE(menus.action("review")->isEnabled());
    app->setPending(std::nullopt);
    EXPECT_TRUE(menus.action("review")->isEnabled());
}

TEST_F(MenusTest, QuitGoesThroughTheGuard) {
    QMenuBar bar;
    shell::QuitGuard guard(app);
    shell::Menus menus(context, guard, &bar);
    QAction *quit = menus.action("quit");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->trigger();
    // Holds as soon as the trigger returns, so the action reaches the guard directly.
    EXPECT_TRUE(guard.quitting());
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
    // The predicate also stores the sheet it found. The wait is asserted because the lines below
    // dereference that pointer.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sheet = window.findChild<studyscreen::ShortcutsSheet *>();
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    item->trigger(); // already shown: no second sheet
    testsupport::settle();
    EXPECT_EQ(window.findChildren<studyscreen::ShortcutsSheet *>().size(), 1);
    sheet->closeButton()->click();
    EXPECT_FALSE(app->showShortcuts());
}

} // namespace
