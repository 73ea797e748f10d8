// The settings window and pane over the real coordinator: sizes, the first tab on each opening,
// one preference seen at once in both, and each tab's own fields.
#include "Features/Settings/SettingsView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "DesignSystem/ThemedText.h"
#include "Features/Settings/DataTab.h"
#include "Features/Settings/DisplayTab.h"
#include "Features/Settings/RemindTab.h"
#include "Features/Settings/SettingsModels.h"
#include "Features/Settings/SettingsWindow.h"
#include "Features/Settings/TypingTab.h"
#include "HQXThemeKit/ThemeContext.h"
#include "KQProgress/ReminderPlan.h"
#include "KQProgress/Reminders.h"
#include "SettingsFixture.h"
#include "support/CloseKeys.h"
#include "support/EventLoop.h"

namespace {

using apptypes::Prefs;
using apptypes::SaveData;
using settings::SettingsContext;
using settings::SettingsView;
using settings::SettingsWindow;

// Runs the settings window, the pane and single tabs on a real coordinator in a temporary folder,
// and reads results back from both the widgets and the saved data. The fixture adds a context
// holding the coordinator and its defaults, from which each view is built, so views made in one
// test share one state. SettingsWindow::open returns the window already open, if there is one.
// Tests therefore close it and deliver the deferred deletion before opening another, as otherwise
// the old window and its selected tab would come back.
struct SettingsViewTest : settingstest::SettingsFixture {
    SettingsContext context() {
        SettingsContext c;
        c.app = app;
        c.defaults = defaults.get();
        return c;
    }
};

// Matches the whole label exactly and returns null when no check box carries it, so a changed
// label shows up as a missing control.
QCheckBox *toggleNamed(QWidget *root, const char *text) {
    for (QCheckBox *box : root->findChildren<QCheckBox *>())
        if (box->text() == QString::fromUtf8(text))
            return box;
    return nullptr;
}

TEST_F(SettingsViewTest, TheWindowOpensAtTheFirstTabWithItsSizes) {
    SettingsWindow *window = SettingsWindow::open(context());
    EXPECT_EQ(window->size(), QSize(740, 560));
    EXPECT_EQ(window->minimumSize(), QSize(700, 520));
    QTabWidget *tabs = window->view()->tabs();
    // The order matters as well as the names: other tests here reach the display tab as page 1.
    const char *titles[] = {"Chung",     "Hiển thị", "Âm thanh", "Gõ",   "Nhắc học",
                            "Tài khoản", "Dữ liệu",  "Chủ đề",   "Góp ý"};
    ASSERT_EQ(tabs->count(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(titles[i]));
        EXPECT_FALSE(tabs->tabIcon(i).isNull());
        EXPECT_NE(window->view()->page(i), nullptr);
    }
    tabs->setCurrentIndex(4);
    EXPECT_EQ(SettingsWindow::open(context()), window); // brought forward, as it was
    EXPECT_EQ(tabs->currentIndex(), 4);

    window->close();
    // Closing only schedules the deletion. No event loop runs between these lines, so the deletion
    // is delivered by hand before the test looks for the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SettingsWindow::current(), nullptr);
    SettingsWindow *again = SettingsWindow::open(context());
    EXPECT_EQ(again->view()->tabs()->currentIndex(), 0);
    again->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opened at a large interface size, the window is as wide as its tabs at their full padding:
// each tab's icon stands clear of the title before it. Narrowed as far as it goes, the tabs keep
// three points each side.
TEST_F(SettingsViewTest, OpenedAtEveryScaleTheWindowHoldsItsTabsApart) {
    for (const double k : {1.0, 1.15, 1.35, 1.5}) {
        SCOPED_TRACE(k);
        // The scale is in force before the window is created, so this covers the opening size and
        // not a later adjustment.
        app->setEffectiveScale(k);
        SettingsWindow *window = SettingsWindow::open(context());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        testsupport::settleLayouts();
        SettingsView *view = window->view();
        const QTabBar *bar = view->tabs()->tabBar();
        // The style reports the space for both sides together, so half of it is the padding on one
        // side. It is read anew on each call because resizing the window may change it.
        const auto padding = [bar] {
            return bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar) / 2;
        };
        // Two lower bounds, because the tabs may need less than the ideal width at a small scale
        // and more at a large one.
        EXPECT_GE(window->width(), view->tabsWidth());
        EXPECT_GE(window->width(), SettingsView::kIdealWidth);
        // At 1.15 this expects 6.9 rounded to 7 points, at 1.5 exactly 9.
        EXPECT_EQ(padding(), qRound(6 * k)) << "full padding";
        EXPECT_LE(bar->sizeHint().width(), window->width());

        // The window's own minimum is the narrowest a learner can make it. At 1.35 the padding may
        // shrink to 4 points there, from 4.05.
        window->resize(window->minimumWidth(), window->height());
        testsupport::settleLayouts();
        EXPECT_GE(padding(), qRound(3 * k)) << "narrowest";
        EXPECT_LE(bar->sizeHint().width(), window->width());
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SettingsViewTest, CtrlWAndEscapeCloseTheWindowWhileItIsActive) {
    for (const auto &k : testsupport::kSettingsCloseKeys) {
        SCOPED_TRACE(k.name);
        SettingsWindow *window = SettingsWindow::open(context());
        // Being on screen is not enough here: shortcuts go to the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // From wherever the focus is in the window, as the learner presses it.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        // Makes sure that the key is sent to this window and not to another one that still holds
        // the focus.
        ASSERT_EQ(target->window(), window);
        QTest::keyClick(target, k.key, k.modifiers);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(SettingsWindow::current(), nullptr);
    }
}

TEST_F(SettingsViewTest, EveryTabTitleFitsWithoutScrollArrows) {
    for (const int width : {SettingsView::kMinimumWidth, SettingsView::kIdealWidth}) {
        SCOPED_TRACE(width);
        SettingsView view(context());
        view.resize(width, SettingsView::kMinimumHeight);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QTabBar *bar = view.tabs()->tabBar();
        // A tab bar that is wider than its space would start to scroll, so its wanted width is
        // compared first, then the far corner of each tab.
        EXPECT_LE(bar->sizeHint().width(), view.width());
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_TRUE(view.rect().contains(bar->mapTo(&view, bar->tabRect(i).bottomRight())))
                << bar->tabText(i).toStdString();
    }
}

// At every interface size the window holds the tab row whole: no scroll arrows, the last title
// ("Góp ý") inside the window. Back at 100 % it is its ideal width again.
TEST_F(SettingsViewTest, AtEveryScaleEveryTabFitsTheWindow) {
    // One window stays open through all the scales, so this covers the adjustment of a window
    // already on screen.
    SettingsWindow *window = SettingsWindow::open(context());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTabBar *bar = window->view()->tabs()->tabBar();
    for (const double k : {1.0, 1.15, 1.25, 1.35, 1.5}) {
        SCOPED_TRACE(k);
        app->setEffectiveScale(k);
        // Handling one layout request can post another, so a few rounds are run before anything is
        // measured.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        EXPECT_LE(bar->sizeHint().width(), window->width());
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_TRUE(window->rect().contains(bar->mapTo(window, bar->tabRect(i).bottomRight())))
                << bar->tabText(i).toStdString();
        // Qt keeps the scroll arrows as tool buttons inside the bar even when they are not needed,
        // so finding them proves nothing; only their visibility counts.
        for (const QToolButton *arrow : bar->findChildren<QToolButton *>())
            EXPECT_FALSE(arrow->isVisible()) << "scroll arrows";
    }
    // At the last scale, 1.5, even the narrowest allowed window is wider than the ideal width at
    // 100%.
    EXPECT_GT(window->minimumWidth(), SettingsView::kIdealWidth) << "grew for 150 %";
    app->setEffectiveScale(1.0);
    QCoreApplication::processEvents();
    // The growth must be undone completely, in the current width as well as in the minimum.
    EXPECT_EQ(window->width(), SettingsView::kIdealWidth);
    EXPECT_EQ(window->minimumWidth(), SettingsView::kMinimumWidth);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The pane beside the sidebar in the default window cannot widen: at every interface size every
// tab shows, without scroll arrows, its symbol left out where even the least padding would not
// let title and symbol fit; at 100 % every tab keeps its symbol.
TEST_F(SettingsViewTest, ThePaneBesideTheSidebarShowsEveryTabAtEverySize) {
    QWidget window;
    // The pane gets its scale from this scene, not from the coordinator, and the plain window
    // around it does not grow to suit it.
    auto *scene = new hqxthemekit::ThemeContext(&window);
    scene->attach(&window);
    auto *box = new QHBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto *view = new SettingsView(context());
    box->addWidget(view);
    window.show();
    const QTabBar *bar = view->tabs()->tabBar();
    // The list returns to 1.0 at the end, so symbols left out at a larger size have to come back.
    for (const double k : {1.0, 1.35, 1.5, 1.0}) {
        SCOPED_TRACE(k);
        scene->setUiScale(k);
        // The sidebar grows with the scale and takes its width from the pane: 1200 - 241 = 959 at
        // 1.0, but 1200 - 361 = 839 at 1.5.
        window.resize(1200 - (qRound(240 * k) + 1), 735);
        testsupport::settleLayouts();
        for (int i = 0; i < bar->count(); ++i)
            EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << bar->tabText(i).toStdString();
        for (const QToolButton *arrow : bar->findChildren<QToolButton *>())
            EXPECT_FALSE(arrow->isVisible()) << "scroll arrows";
        // At larger scales both answers are allowed, since the symbols may give way to the titles.
        if (k == 1.0) {
            EXPECT_TRUE(view->tabIcons());
        }
    }
}

TEST_F(SettingsViewTest, TheDataTabShowsWhereTheStoreReallyIs) {
    settings::DataTab tab(context());
    const QString path = settings::storePathText(dataDir(), QDir::homePath());
    // The expected text comes from the same function that is tested elsewhere, so its ending is
    // checked separately. The beginning depends on where the temporary folder lies.
    EXPECT_TRUE(path.endsWith("/data/vocab.sqlite")) << path.toStdString();
    EXPECT_EQ(tab.storePath()->path(), path);
    EXPECT_EQ(tab.storePath()->accessibleName(), path);

    // A long path is cut in the middle, inside its row, and still read whole.
    tab.resize(SettingsView::kMinimumWidth, SettingsView::kMinimumHeight);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    settings::PathLabel *shown = tab.storePath();
    EXPECT_EQ(shown->text(), path) << "short enough to show whole";
    // 209 characters, far too long for the row, so the label has to shorten it.
    settings::PathLabel deep(QString("/srv/") + QString("thu-muc-rat-dai/").repeated(12) +
                             "vocab.sqlite");
    QWidget row;
    auto *h = new QHBoxLayout(&row);
    h->addWidget(new QLabel("Dữ liệu trên máy"), 1);
    h->addWidget(&deep, 0, Qt::AlignRight);
    row.resize(SettingsView::kMinimumWidth, 40);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    EXPECT_LE(deep.geometry().right(), row.width());
    EXPECT_TRUE(deep.text().contains(QString::fromUtf8("…")));
    // The file name at the end must survive the cut.
    EXPECT_TRUE(deep.text().endsWith("vocab.sqlite"));
    EXPECT_EQ(deep.accessibleName(), deep.path());
    // The layout made this local label a child of the row. The row is destroyed first, being
    // declared later, and would delete a label that does not live on the heap, so the label is
    // detached here.
    h->removeWidget(&deep);
    deep.setParent(nullptr);
}

TEST_F(SettingsViewTest, AChangeInTheWindowShowsAtOnceInThePane) {
    // The two views are linked only through the coordinator they share.
    SettingsView window(context());
    SettingsView pane(context());
    QCheckBox *here = toggleNamed(window.page(1), "Phiên âm");
    QCheckBox *there = toggleNamed(pane.page(1), "Phiên âm");
    ASSERT_TRUE(here && there);
    EXPECT_TRUE(there->isChecked());
    storeChanged();
    QSignalSpy updates(app.get(), &app::AppCoordinator::saveChanged);
    here->click();
    // One click, one update: the pane's check box follows the change without storing it a second
    // time.
    EXPECT_EQ(updates.count(), 1);
    EXPECT_FALSE(app->save().prefs.showIPA);
    EXPECT_FALSE(there->isChecked());
    EXPECT_TRUE(storeChanged());
}

TEST_F(SettingsViewTest, TheDisplayResetPutsBackItsFourFieldsAlone) {
    // Six fields move away from their defaults, but the reset covers four. The phonetics switch
    // and the image style must keep their changed values.
    app->update([](SaveData &s) {
        s.prefs.scale = 125;
        s.prefs.fontSize = 3;
        s.prefs.lineWidth = 0;
        s.prefs.autoFullscreen = true;
        s.prefs.showIPA = false;
        s.prefs.imageStyle = "den-trang";
    });
    Prefs want = app->save().prefs;
    want.scale = 0;
    want.fontSize = 1;
    want.lineWidth = 1;
    want.autoFullscreen = false;
    settings::DisplayTab tab(context());
    tab.resetButton()->click();
    EXPECT_EQ(app->save().prefs, want);
}

TEST_F(SettingsViewTest, TheScaleCaptionShowsTheScaleInForceNotTheChosenPercentage) {
    settings::DisplayTab tab(context());
    const auto shown = [&] { return tab.scaleCaptionLabel()->text(); };
    // The main window derives the scale from the choice and the desktop's text size together.
    const struct {
        // The last case multiplies two factors, 1.2 * 1.1 = 1.32, and expects 132%.
        double scale;
        const char *caption;
    } cases[] = {
        {1.0, "Đang dùng 100%."}, {1.25, "Đang dùng 125%."}, {1.2 * 1.1, "Đang dùng 132%."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        app->setEffectiveScale(c.scale);
        EXPECT_TRUE(shown().startsWith(QString::fromUtf8(c.caption))) << shown().toStdString();
    }
    app->update(
        [](SaveData &s) { s.prefs.scale = 150; }); // not in force until the window applies it
    EXPECT_TRUE(shown().startsWith(QString::fromUtf8("Đang dùng 132%."))) << shown().toStdString();
}

TEST_F(SettingsViewTest, TheSelfRatingSummaryShowsWhileSelfRatingIsOn) {
    settings::DisplayTab tab(context());
    // The tab itself is never shown, so isVisible would be false for every child; isHidden tells
    // what the tab decided for this label.
    EXPECT_TRUE(tab.selfRateCaptionLabel()->isHidden());
    app->update([](SaveData &s) { s.prefs.selfRate = true; });
    EXPECT_FALSE(tab.selfRateCaptionLabel()->isHidden());
    EXPECT_EQ(tab.selfRateCaptionLabel()->text(),
              QString::fromUtf8("Đã tự chấm 0/300 lượt · khớp mức máy tính 0% (cần 85%)."));

    QFile log(QDir(dataDir()).filePath("self-rate.jsonl"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // Two readable ratings, one of which counts as a match, give 2 and 50%. The third line is not
    // JSON and must be passed over without spoiling the rest.
    log.write("{\"m\":2,\"self\":3}\n{\"m\":0,\"self\":4}\nnot json\n");
    log.close();
    // Switching off and on again makes the tab work out the summary anew, now with the log in
    // place.
    app->update([](SaveData &s) { s.prefs.selfRate = false; });
    app->update([](SaveData &s) { s.prefs.selfRate = true; });
    EXPECT_EQ(tab.selfRateCaptionLabel()->text(),
              QString::fromUtf8("Đã tự chấm 2/300 lượt · khớp mức máy tính 50% (cần 85%)."));
}

TEST_F(SettingsViewTest, TypingTabFixedHintAndBaseline) {
    settings::TypingTab tab(context());
    EXPECT_TRUE(tab.fixedHintRow()->isHidden());
    // The click turns adaptive hints off, and only then does the row for choosing a fixed level
    // appear.
    toggleNamed(&tab, "Linh động theo mức thuộc từng từ (Mặc định)")->click();
    EXPECT_FALSE(app->save().prefs.adaptiveHint);
    EXPECT_FALSE(tab.fixedHintRow()->isHidden());
    EXPECT_TRUE(tab.fixedHint()->currentText().startsWith("3 · "));
    EXPECT_EQ(app->save().prefs.fixedHintV2, 3);

    EXPECT_EQ(tab.baseline()->text(), "36 WPM");
    // The flag has to be clear beforehand, or finding it set after the reset would prove nothing.
    ASSERT_FALSE(app->save().dirty);
    tab.resetBaselineButton()->click(); // already 180: the value stays, the flag is set
    EXPECT_EQ(app->save().progress.baselineCpm, 180);
    EXPECT_TRUE(app->save().dirty);

    // Another skill is chosen first, so that the button's switch to vocab can be seen.
    app->setLessonConfigSkill("reading");
    tab.stepTableButton()->click();
    EXPECT_EQ(app->lessonConfigSkill(), "vocab");
    EXPECT_TRUE(app->showLessonConfig());
    tab.hintLevelsButton()->click();
    EXPECT_TRUE(app->showHintLevels());
}

TEST_F(SettingsViewTest, RemindersOffDropEveryRequestAndOnWarnsWithoutANotificationService) {
    // Both passes use the same coordinator. The second expects the time field disabled at its
    // start, so the first has to end with reminders off.
    for (const bool service : {false, true}) {
        SCOPED_TRACE(service ? "a notification service" : "no notification service");
        SettingsContext c = context();
        // The answer is supplied by the test, so the result does not depend on the desktop it runs
        // on.
        c.notificationsAvailable = [service] { return service; };
        settings::RemindTab tab(c);
        EXPECT_FALSE(tab.time()->isEnabled());
        tab.remindToggle()->click();
        EXPECT_TRUE(app->save().prefs.remind);
        EXPECT_TRUE(tab.time()->isEnabled());
        EXPECT_EQ(tab.warning()->isHidden(), service);
        auto &planner = app->reminderService();
        // The time wraps at midnight, so at 23:40 the hour is 0 and the value stays valid whenever
        // the test runs.
        const auto nextHour = QTime::currentTime().addSecs(3600);
        tab.time()->setTime(QTime(nextHour.hour(), 0)); // rescheduled at once
        EXPECT_EQ(app->save().prefs.remindHour, nextHour.hour());
        EXPECT_FALSE(planner.pending().empty());

        tab.remindToggle()->click();
        EXPECT_FALSE(app->save().prefs.remind);
        // Other requests may remain in the planner; only those with a reminder's own id must be
        // gone.
        for (const auto &request : planner.pending())
            EXPECT_FALSE(kqprogress::reminders::ids().contains(request.id));
        EXPECT_EQ(tab.warning()->isHidden(), service); // switching off keeps the warning
    }
}

TEST_F(SettingsViewTest, TheGoalStepsByFiveWithinItsRange) {
    settings::RemindTab tab(context());
    QSpinBox *goal = tab.goal();
    EXPECT_EQ(goal->value(), 10);
    goal->stepUp();
    EXPECT_EQ(app->save().prefs.goalMinutes, 15);
    // The spin box clamps before it stores, so 1 is saved as 5 and 500 as 120, never the number
    // that was asked for.
    goal->setValue(1);
    EXPECT_EQ(app->save().prefs.goalMinutes, 5);
    goal->setValue(500);
    EXPECT_EQ(app->save().prefs.goalMinutes, 120);
}

TEST_F(SettingsViewTest, TheWipeKeepsThePreferencesAndOpensTheWelcomeScreen) {
    // Fills both halves of the saved data: the preferences, which the wipe must keep, and the
    // progress, which it must drop.
    app->update([](SaveData &s) {
        s.prefs.voice = "gb-bf_emma";
        s.prefs.remindHour = 7;
        s.progress.nickname = "Lan";
        // An entry with default contents is enough, since the tab shows the number of entries.
        s.progress.memory["vocab:1"] = {};
    });
    const SaveData before = app->save();
    settings::DataTab tab(context());
    EXPECT_EQ(tab.memories()->text(), "1");
    EXPECT_EQ(tab.wipeCaptionLabel()->text(),
              QString::fromUtf8("Bạn đang là khách: xoá là mất hẳn."));

    // The question is answered by a function, so no dialog waits for input. A refusal must leave
    // the saved data equal in full, device ID included.
    tab.setConfirm([](QWidget *) { return false; });
    tab.wipeButton()->click();
    EXPECT_EQ(app->save(), before);

    tab.setConfirm([](QWidget *) { return true; });
    tab.wipeButton()->click();
    EXPECT_EQ(app->save().prefs, before.prefs);
    // After the wipe the device counts as a new one, while its preferences stay.
    EXPECT_NE(app->save().deviceID, before.deviceID);
    EXPECT_FALSE(app->save().progress.nickname);
    EXPECT_EQ(tab.memories()->text(), "0");
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    // The wiped state is flushed before the coordinator is replaced, so the checks below show what
    // the store holds: the same preferences and no memories.
    ASSERT_TRUE(app->flush());
    app.reset();
    open();
    EXPECT_EQ(app->save().prefs, before.prefs);
    EXPECT_TRUE(app->save().progress.memory.empty());
}

} // namespace
