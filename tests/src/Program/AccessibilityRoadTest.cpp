// The program as a screen reader meets it: every screen a learner reaches (the welcome screen,
// each pane of the main window, each tab of the settings window, the sign-in sheet, the
// feedback form, the study sheets, the typing screen with its quick settings, the try-out,
// placement, speaking and result screens), walked through the accessibility tree; no interactive
// control is unnamed or named by its value, and no shown text (a group's heading) is missing from
// the tree.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "Features/Study/TypingView.h"
#include "HQXAuthKit/AuthBottomPopup.h"
#include "Program/Program.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/NavRow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/SettingsEntry.h"
#include "Program/Shell/Sidebar.h"
#include "ProgramRoad.h"
#include "support/AccessibilityWalk.h"
#include "support/EventLoop.h"

namespace {

using roadtest::runProgram;

void flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Every visible window of the program, walked; the screen's name heads each failure.
void expectNamed(const std::string &screen) {
    flush();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        const QStringList unnamed = testsupport::unnamedControls(w);
        EXPECT_TRUE(unnamed.isEmpty()) << screen << ": unnamed controls:\n  "
                                       << unnamed.join(QStringLiteral("\n  ")).toStdString();
    }
}

TEST(AccessibilityRoad, EveryScreenNamesEveryInteractiveControl) {
    const int code = runProgram([](program::Program &p) {
        app::AppCoordinator &app = *p.context().app;
        expectNamed("welcome");

        app.setScreen(app::Screen::main());
        using Kind = app::Pane::Kind;
        const std::pair<app::Pane, const char *> panes[] = {
            {app::Pane{Kind::home}, "home"},
            {app::Pane{Kind::skill, apptypes::Skill::vocab}, "vocabulary skill"},
            {app::Pane{Kind::skill, apptypes::Skill::reading}, "reading skill"},
            {app::Pane{Kind::compete}, "compete"},
            {app::Pane{Kind::stats}, "statistics"},
            {app::Pane{Kind::theme}, "theme studio"},
            {app::Pane{Kind::account}, "account"},
            {app::Pane{Kind::settings}, "settings pane"},
        };
        for (const auto &[pane, name] : panes) {
            app.setSection(pane);
            expectNamed(name);
        }
        // The statistics pane's second tab: the word garden with its three pickers.
        app.setSection(app::Pane{Kind::stats});
        app.setStatsTab(app::StatsTab::garden);
        expectNamed("statistics, word garden");
        app.setStatsTab(app::StatsTab::overview);
        app.setSection(app::Pane{Kind::home});

        // The keyboard alone, from home with the page holding the keyboard: Tab reaches every row
        // of the sidebar and the account chip, and every stop on the way has a name to read.
        flush();
        auto *main = qobject_cast<shell::MainView *>(p.mainWindow()->root()->page());
        ASSERT_NE(main, nullptr);
        p.mainWindow()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(p.mainWindow()));
        main->focusPane();
        QWidget *start = QApplication::focusWidget();
        EXPECT_TRUE(start && (start == main->pane() || main->pane()->isAncestorOf(start)));
        std::set<QWidget *> reached;
        QStringList unnamedStops;
        for (int stop = 0; stop < 400; ++stop) {
            QWidget *focus = QApplication::focusWidget();
            if (!focus || (stop > 0 && focus == start))
                break;
            reached.insert(focus);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(focus);
            if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
                unnamedStops << QString::fromLatin1(focus->metaObject()->className()) +
                                    QStringLiteral(" \"") + focus->objectName() +
                                    QStringLiteral("\"");
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        EXPECT_TRUE(unnamedStops.isEmpty())
            << "unnamed focus stops:\n  "
            << unnamedStops.join(QStringLiteral("\n  ")).toStdString();
        for (shell::NavRow *row : main->sidebar()->rows())
            EXPECT_TRUE(reached.count(row))
                << row->title().toStdString() << " is not reached by Tab";
        EXPECT_TRUE(reached.count(main->sidebar()->accountChip()));

        shell::openSettingsWindow(p.context());
        settings::SettingsWindow *settingsWindow = settings::SettingsWindow::current();
        ASSERT_NE(settingsWindow, nullptr);
        QTabWidget *tabs = settingsWindow->view()->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            expectNamed("settings tab \"" + tabs->tabText(i).toStdString() + "\"");
        }
        settingsWindow->close();
        flush();

        app.setShowAuth(true);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            QDialog *sheet = p.mainWindow()->root()->sheet();
            return sheet && sheet->isVisible();
        }));
        expectNamed("sign-in sheet");
        // The password page, its password shown and hidden.
        auto *signInSheet =
            qobject_cast<hqxauthkit::AuthBottomPopup *>(p.mainWindow()->root()->sheet());
        ASSERT_NE(signInSheet, nullptr);
        for (const char *part : {"emailButton", "passwordLink"}) {
            auto *button = signInSheet->content()->part<QAbstractButton>(QString::fromLatin1(part));
            ASSERT_NE(button, nullptr) << part;
            button->click();
        }
        ASSERT_NE(signInSheet->content()->part("passwordField"), nullptr);
        expectNamed("sign-in sheet, password page");
        signInSheet->content()->part<QAbstractButton>("eyeButton")->click();
        expectNamed("sign-in sheet, password page with the password shown");
        p.mainWindow()->root()->sheet()->reject();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !app.showAuth(); }));

        app.setShowFeedback(true);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            QDialog *sheet = p.mainWindow()->root()->sheet();
            return sheet && sheet->isVisible();
        }));
        expectNamed("feedback form");
        // The sheet's title and the question each group of controls answers are read too.
        const QStringList texts = testsupport::textsInTree(p.mainWindow()->root()->sheet());
        for (const char *heading :
             {"Góp ý & Báo lỗi", "Loại phản hồi", "Mức độ hài lòng (tuỳ chọn)", "Nội dung chi tiết",
              "Ảnh minh hoạ (tuỳ chọn, tối đa 2 ảnh)"})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(heading)))
                << heading << " is not in the tree: " << texts.join(" | ").toStdString();
        p.mainWindow()->root()->sheet()->reject();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !app.showFeedback(); }));

        // The study sheets, each raised as the program raises it, walked and put away.
        const auto walkSheet = [&](const std::string &name, const std::function<void()> &raise) {
            raise();
            QDialog *sheet = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] {
                sheet = p.mainWindow()->root()->sheet();
                return sheet && sheet->isVisible();
            })) << name;
            expectNamed(name);
            sheet->reject();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !p.mainWindow()->root()->sheet(); }))
                << name;
        };
        walkSheet("start sheet", [&] {
            app.setStartRequest(app::StartRequest{"U03-v-u1", apptypes::Skill::vocab});
        });
        walkSheet("review sheet", [&] { app.setReviewRequest(app::ReviewRequest{}); });
        walkSheet("step table", [&] { app.setShowLessonConfig(true); });
        walkSheet("hint levels", [&] { app.setShowHintLevels(true); });
        walkSheet("shortcuts", [&] { app.setShowShortcuts(true); });

        // The typing screen, and its quick settings sheet.
        app.open("U03-v-u1", apptypes::Skill::vocab);
        auto *typing = qobject_cast<studyscreen::TypingView *>(p.mainWindow()->root()->page());
        ASSERT_NE(typing, nullptr);
        expectNamed("typing screen");
        typing->showQuickSettings();
        ASSERT_TRUE(testsupport::waitUntil([&] { return typing->quickSettingsShown(); }));
        expectNamed("quick settings sheet");
        if (auto *quick = typing->findChild<QDialog *>())
            quick->reject();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !typing->quickSettingsShown(); }));
        app.setScreen(app::Screen::main());

        // The screens outside the main window's panes.
        const std::pair<app::Screen, const char *> screens[] = {
            {app::Screen::trial(), "try-out lesson"},
            {app::Screen::placement(40, 95), "placement"},
            {app::Screen::speaking("U03-v-u1"), "speaking"},
            {app::Screen::result("U03-v-u1", apptypes::Skill::vocab), "result"},
        };
        for (const auto &[screen, name] : screens) {
            app.setScreen(screen);
            expectNamed(name);
        }
        app.setScreen(app::Screen::main());

        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
}

} // namespace
