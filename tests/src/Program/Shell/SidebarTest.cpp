// The sidebar's rows in the height it gets: the regular rows whenever they fit, else the compact
// ones, which scroll; every row can be reached at every size and scale. And the statistics rows
// choose their tab before they open the pane.
#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <optional>
#include <vector>

#include "HQXThemeKit/ThemeContext.h"
#include "Program/Shell/BrandLogoMark.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/NavRow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/Sidebar.h"
#include "ShellFixture.h"
#include "support/EventLoop.h"

namespace {

using app::Pane;

struct SidebarTest : shelltest::ShellFixture {};

QScrollArea *navArea(shell::Sidebar *sidebar) {
    return sidebar->findChild<QScrollArea *>();
}

// Each row can be brought fully into the navigation area, and that area ends above the chip.
void expectEveryRowReachable(shell::Sidebar *sidebar) {
    QScrollArea *scroll = navArea(sidebar);
    ASSERT_NE(scroll, nullptr);
    const QWidget *viewport = scroll->viewport();
    const QRect area(viewport->mapTo(sidebar, QPoint(0, 0)), viewport->size());
    EXPECT_LE(area.bottom(), sidebar->accountChip()->geometry().top());
    for (shell::NavRow *row : sidebar->rows()) {
        scroll->ensureWidgetVisible(row, 0, 0);
        const QRect shown(row->mapTo(sidebar, QPoint(0, 0)), row->size());
        EXPECT_TRUE(area.contains(shown))
            << row->title().toStdString() << " at " << shown.y() << "+" << shown.height()
            << ", area " << area.y() << "+" << area.height();
    }
    scroll->verticalScrollBar()->setValue(0);
}

// The regular rows show only when they fit: nothing of the list lies beyond the area.
void expectNoScrolling(shell::Sidebar *sidebar) {
    EXPECT_EQ(navArea(sidebar)->verticalScrollBar()->maximum(), 0);
}

// The brand header's mark, spacing and padding are in points times the scale, as its texts are.
TEST_F(SidebarTest, TheBrandHeadersLengthsFollowTheScale) {
    QWidget window;
    auto *scene = new hqxthemekit::ThemeContext(&window);
    scene->attach(&window);
    auto *header = new shell::SidebarBrandHeader(&window);
    auto *row = qobject_cast<QHBoxLayout *>(header->layout());
    ASSERT_NE(row, nullptr);
    auto *mark = header->findChild<shell::BrandLogoMark *>();
    ASSERT_NE(mark, nullptr);
    const struct {
        double k;
        int spacing;
        QMargins padding;
        int mark;
    } cases[] = {
        {1.0, 10, {8, 6, 8, 6}, 36}, {1.35, 14, {11, 8, 11, 8}, 49}, {1.5, 15, {12, 9, 12, 9}, 54}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.k);
        scene->setUiScale(c.k);
        EXPECT_EQ(row->spacing(), c.spacing);
        EXPECT_EQ(row->contentsMargins(), c.padding);
        EXPECT_EQ(mark->sizeHint(), QSize(c.mark, c.mark));
    }
}

TEST_F(SidebarTest, TheRowsFollowTheWindowsHeightAndScaleAndEveryRowCanBeReached) {
    context.systemBodySize = [] { return 13.0; };
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    const auto setScale = [&](int percent) {
        app->update([percent](apptypes::SaveData &s) { s.prefs.scale = percent; });
    };
    // Whether the regular rows fit depends on the fonts; the rows of every step can be reached
    // either way, and the regular ones never need scrolling.
    const struct {
        const char *step;
        std::function<void()> change;
        std::optional<bool> compact;
    } steps[] = {
        {"the default 1200x760 at 100 %", [&] { window.resize(1200, 760); }, std::nullopt},
        {"1200x900 at 100 %: room to spare", [&] { window.resize(1200, 900); }, false},
        {"a pixel taller", [&] { window.resize(1200, 901); }, false},
        // At 150 % the regular rows would run under the account chip.
        {"150 %", [&] { setScale(150); }, true},
        {"the default window at 150 %", [&] { window.resize(1200, 760); }, true},
        {"the smallest window at 150 %", [&] { window.resize(960, 640); }, true},
        {"back to 100 %, tall",
         [&] {
             setScale(100);
             window.resize(1200, 900);
         },
         false},
        {"a short window at 100 %", [&] { window.resize(1200, 640); }, true},
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *main = qobject_cast<shell::MainView *>(window.root()->page());
    ASSERT_NE(main, nullptr);
    shell::Sidebar *sidebar = main->sidebar();
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        QCoreApplication::processEvents();
        if (s.compact) {
            EXPECT_EQ(sidebar->compact(), *s.compact);
        }
        for (shell::NavRow *row : sidebar->rows())
            EXPECT_EQ(row->rowHeight(), sidebar->compact() ? 28 : 38);
        expectEveryRowReachable(sidebar);
        if (!sidebar->compact())
            expectNoScrolling(sidebar);
    }
}

TEST_F(SidebarTest, AWindowOpenedAtItsScaleShowsTheRowsThatFitFromTheStart) {
    context.systemBodySize = [] { return 13.0; };
    app->setScreen(app::Screen::main());
    const struct {
        int percent;
        QSize size;
        bool compact;
    } cases[] = {{100, {1200, 900}, false}, {150, {1200, 760}, true}, {150, {1200, 1200}, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.percent);
        SCOPED_TRACE(c.size.height());
        app->update([&](apptypes::SaveData &s) { s.prefs.scale = c.percent; });
        shell::QuitGuard guard(app);
        shell::MainWindow window(context, guard);
        window.resize(c.size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *main = qobject_cast<shell::MainView *>(window.root()->page());
        ASSERT_NE(main, nullptr);
        shell::Sidebar *sidebar = main->sidebar();
        EXPECT_EQ(sidebar->compact(), c.compact);
        expectEveryRowReachable(sidebar);
        if (!sidebar->compact())
            expectNoScrolling(sidebar);
    }
}

// At each offered size in the default window, light and dark: while rows lie beyond an edge of
// the rows' area, a fade over that edge says so; Tab brings each row in turn fully into view, and
// at the last one the fade has moved to the top.
TEST_F(SidebarTest, RowsBeyondTheAreaShowAFadeAndTabBringsEachIntoView) {
    context.systemBodySize = [] { return 13.0; };
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.resize(1200, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *main = qobject_cast<shell::MainView *>(window.root()->page());
    ASSERT_NE(main, nullptr);
    shell::Sidebar *sidebar = main->sidebar();
    QScrollArea *scroll = navArea(sidebar);
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    const QWidget *viewport = scroll->viewport();
    for (const int percent : {100, 135, 150})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::to_string(percent) + (dark ? " %, dark" : " %, light"));
            app->update([percent](apptypes::SaveData &s) { s.prefs.scale = percent; });
            theme->setAppearanceMode(dark ? hqxthemekit::ThemeAppearanceMode::dark
                                          : hqxthemekit::ThemeAppearanceMode::light);
            bar->setValue(0);
            testsupport::settleLayouts();
            const bool more = bar->maximum() > 0;
            if (percent == 150) {
                EXPECT_TRUE(more) << "the default window at 150 % holds fewer rows than there are";
            }
            EXPECT_EQ(sidebar->bottomFade()->isVisible(), more);
            EXPECT_FALSE(sidebar->topFade()->isVisible());
            if (more) {
                EXPECT_EQ(sidebar->bottomFade()->geometry().bottom(), viewport->rect().bottom());
            }

            sidebar->rows().front()->setFocus(Qt::TabFocusReason);
            for (shell::NavRow *row : sidebar->rows()) {
                ASSERT_EQ(QApplication::focusWidget(), row) << row->title().toStdString();
                const QRect shown(row->mapTo(viewport, QPoint()), row->size());
                EXPECT_TRUE(viewport->rect().contains(shown))
                    << row->title().toStdString() << " at " << shown.y() << "+" << shown.height()
                    << " in " << viewport->height();
                QTest::keyClick(row, Qt::Key_Tab);
            }
            EXPECT_EQ(QApplication::focusWidget(), sidebar->accountChip());
            EXPECT_FALSE(sidebar->bottomFade()->isVisible());
            EXPECT_EQ(sidebar->topFade()->isVisible(), more);
        }
}

// Whichever page is shown, its row is in view and clear of the fades: after the section
// changes, after a new interface size and after a shorter window. At 135 and 150 % the last rows
// need a scroll in the default window.
TEST_F(SidebarTest, TheCurrentPagesRowStaysInView) {
    context.systemBodySize = [] { return 13.0; };
    app->setScreen(app::Screen::main());
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.resize(1200, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *main = qobject_cast<shell::MainView *>(window.root()->page());
    ASSERT_NE(main, nullptr);
    shell::Sidebar *sidebar = main->sidebar();
    QScrollArea *scroll = navArea(sidebar);
    ASSERT_NE(scroll, nullptr);
    const QWidget *viewport = scroll->viewport();
    const auto expectInView = [&](shell::NavRow *row) {
        testsupport::settleLayouts();
        ASSERT_TRUE(row->isSelected()) << row->title().toStdString();
        QRect clear = viewport->rect();
        if (sidebar->topFade()->isVisible())
            clear.setTop(sidebar->topFade()->geometry().bottom() + 1);
        if (sidebar->bottomFade()->isVisible())
            clear.setBottom(sidebar->bottomFade()->geometry().top() - 1);
        const QRect shown(row->mapTo(viewport, QPoint()), row->size());
        EXPECT_TRUE(clear.contains(shown))
            << row->title().toStdString() << " at " << shown.y() << "+" << shown.height()
            << ", clear of the fades " << clear.y() << "+" << clear.height() << ", scrolled "
            << scroll->verticalScrollBar()->value() << " of "
            << scroll->verticalScrollBar()->maximum();
    };
    const auto setScale = [&](int percent) {
        app->update([percent](apptypes::SaveData &s) { s.prefs.scale = percent; });
    };
    std::vector<shell::NavRow *> pages;
    for (shell::NavRow *row : sidebar->rows())
        if (row != sidebar->rows().back()) // the feedback row opens a sheet, not a page
            pages.push_back(row);
    for (const int percent : {135, 150}) {
        SCOPED_TRACE(percent);
        setScale(percent);
        testsupport::settleLayouts();
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "every row fits: nothing to test";
        // Down the list and back up, so that each row comes from either side.
        for (auto it = pages.begin(); it != pages.end(); ++it) {
            (*it)->click();
            expectInView(*it);
        }
        for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
            (*it)->click();
            expectInView(*it);
        }
    }
    shell::NavRow *settings = sidebar->row(Pane{Pane::Kind::settings});
    settings->click();
    setScale(100);
    window.resize(1200, 640);
    expectInView(settings);
    setScale(150);
    expectInView(settings);
    window.resize(1200, 760);
    expectInView(settings);
}

// F6 and Shift+F6 move the keyboard between the page and the sidebar's current row (the account
// chip on the account pane); Return on a row opens its pane, which takes the keyboard, and Space
// on the chip opens the account pane.
TEST_F(SidebarTest, F6MovesBetweenTheSidebarAndThePaneAndTheRowsAnswerTheirKeys) {
    app->setScreen(app::Screen::main());
    shell::MainView view(context);
    view.resize(1200, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.activateWindow();
    shell::Sidebar *sidebar = view.sidebar();
    const auto inPane = [&] {
        QWidget *f = QApplication::focusWidget();
        return f && (f == view.pane() || view.pane()->isAncestorOf(f));
    };
    view.focusPane();
    ASSERT_TRUE(inPane());
    const Pane home{Pane::Kind::home};
    for (const Qt::KeyboardModifiers mods : {Qt::NoModifier, Qt::ShiftModifier}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, mods);
        EXPECT_EQ(QApplication::focusWidget(), sidebar->row(home));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, mods);
        EXPECT_TRUE(inPane());
    }

    shell::NavRow *compete = sidebar->row(Pane{Pane::Kind::compete});
    compete->setFocus(Qt::TabFocusReason);
    QTest::keyClick(compete, Qt::Key_Return);
    EXPECT_EQ(app->section().kind, Pane::Kind::compete);
    EXPECT_TRUE(inPane());

    sidebar->accountChip()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sidebar->accountChip(), Qt::Key_Space);
    EXPECT_EQ(app->section().kind, Pane::Kind::account);
    EXPECT_TRUE(inPane());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), sidebar->accountChip());
}

// A pane chosen before the window shows (at launch) holds the keyboard once it is shown, not the
// first row of the sidebar.
TEST_F(SidebarTest, APaneChosenBeforeTheWindowShowsTakesTheKeyboard) {
    app->setScreen(app::Screen::main());
    app->setSection(Pane{Pane::Kind::account});
    shell::QuitGuard guard(app);
    shell::MainWindow window(context, guard);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *main = qobject_cast<shell::MainView *>(window.root()->page());
    ASSERT_NE(main, nullptr);
    QWidget *focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && main->pane()->isAncestorOf(focus))
        << (focus ? focus->metaObject()->className() : "no focus");
}

TEST_F(SidebarTest, ASidebarShownAtItsSizeHasTheRightRowsAtOnce) {
    shell::Sidebar sidebar(context);
    sidebar.resize(260, 900);
    sidebar.show();
    // Nothing but the show itself has run.
    EXPECT_FALSE(sidebar.compact());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
    EXPECT_FALSE(sidebar.compact());
    expectEveryRowReachable(&sidebar);
    expectNoScrolling(&sidebar);

    sidebar.resize(260, 420);
    EXPECT_TRUE(sidebar.compact());
    QCoreApplication::processEvents();
    expectEveryRowReachable(&sidebar);
}

TEST_F(SidebarTest, TheStatisticsRowsChooseTheirTabBeforeThePane) {
    shell::Sidebar sidebar(context);
    const auto rowTitled = [&](const char *title) -> shell::NavRow * {
        for (shell::NavRow *row : sidebar.rows())
            if (row->title() == QString::fromUtf8(title))
                return row;
        return nullptr;
    };
    const struct {
        const char *row;
        app::StatsTab before;
        app::StatsTab tab;
    } cases[] = {
        {"Vườn từ", app::StatsTab::overview, app::StatsTab::garden},
        {"Thống kê", app::StatsTab::garden, app::StatsTab::overview},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        app->setSection(Pane{Pane::Kind::home});
        app->setStatsTab(c.before);
        // The pane is built when the section changes: the tab must already be the row's.
        std::optional<app::StatsTab> tabWhenOpened;
        const QMetaObject::Connection seen =
            QObject::connect(app.get(), &app::AppCoordinator::sectionChanged,
                             [&] { tabWhenOpened = app->statsTab(); });
        shell::NavRow *row = rowTitled(c.row);
        ASSERT_NE(row, nullptr);
        row->click();
        QObject::disconnect(seen);
        EXPECT_EQ(app->section().kind, Pane::Kind::stats);
        EXPECT_EQ(tabWhenOpened, c.tab);
        EXPECT_EQ(app->statsTab(), c.tab);
    }
}

} // namespace
