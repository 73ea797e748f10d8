// The program as a screen reader meets it: every stop of the screen tour (each screen and pane,
// sheet, dialog and overlay, and each kind of lesson step), walked through the accessibility
// tree; no interactive control is unnamed or named by its value, and no shown text (a group's
// heading) is missing from the tree.
#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

#include "App/Coordinator/AppCoordinator.h"
#include "Program/Program.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/NavRow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/Sidebar.h"
#include "ProgramRoad.h"
#include "support/AccessibilityWalk.h"
#include "support/EventLoop.h"
#include "support/ScreenTour.h"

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
        testsupport::ScreenTour tour(p);
        for (const testsupport::TourStop &stop : tour.stops())
            stop.run([&](QWidget *shown) {
                expectNamed(stop.name);
                if (stop.name != "feedback form")
                    return;
                // The sheet's title and the question each group of controls answers are read too.
                const QStringList texts = testsupport::textsInTree(shown);
                for (const char *heading :
                     {"Góp ý & Báo lỗi", "Loại phản hồi", "Mức độ hài lòng (tuỳ chọn)",
                      "Nội dung chi tiết", "Ảnh minh hoạ (tuỳ chọn, tối đa 2 ảnh)"})
                    EXPECT_TRUE(texts.contains(QString::fromUtf8(heading)))
                        << heading << " is not in the tree: " << texts.join(" | ").toStdString();
            });
        app.setSection(app::Pane{app::Pane::Kind::home});
        app.setScreen(app::Screen::main());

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

        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
}

} // namespace
