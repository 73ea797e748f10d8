// Starts the whole program on every pane and route its launch value can name, given as the
// "-pane" argument and kept in the settings, and sees the page it opens drawn.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Home/HomePage.h"
#include "Features/Study/TypingView.h"
#include "Learner/AppTypes/Skill.h"
#include "Program/Program.h"
#include "Program/Shell/LaunchRoute.h"
#include "Program/Shell/MainView.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/NavRow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "Program/Shell/Sidebar.h"
#include "ProgramRoad.h"
#include "support/EventLoop.h"

namespace {

using roadtest::home;
using roadtest::runProgram;

// The settings file the program reads in the temporary home.
QSettings userDefaults() {
    return QSettings(QDir(home->path()).filePath(QStringLiteral(".config/Quenwick/Quenwick.ini")),
                     QSettings::IniFormat);
}

// What a start on a route shows: the page of the root, the sidebar's pane and the statistics tab
// (only for the main screen), and whether a review is asked for.
struct RouteCase {
    std::string route;
    std::string identity;
    std::optional<app::Pane> pane = std::nullopt;
    std::optional<app::StatsTab> tab = std::nullopt;
    bool asksReview = false;
    bool opensRound = false; // a lesson's round runs, so the quit asks about it
};

void expectRoute(const RouteCase &c, program::Program &p) {
    const app::AppCoordinator &app = *p.context().app;
    EXPECT_EQ(p.mainWindow()->root()->identity(), c.identity);
    if (c.pane) {
        EXPECT_TRUE(app.section() == *c.pane);
    }
    if (c.tab) {
        EXPECT_EQ(app.statsTab(), *c.tab);
    }
    EXPECT_EQ(app.reviewRequest().has_value(), c.asksReview);
    // A typing route runs its round, or says that the lesson cannot be opened.
    if (const auto *view =
            qobject_cast<studyscreen::TypingView *>(p.mainWindow()->root()->page())) {
        EXPECT_EQ(view->host() != nullptr, c.opensRound);
        EXPECT_EQ(view->failed(), !c.opensRound);
    }
    // The page drew: nothing of it was lost on the way.
    EXPECT_FALSE(p.mainWindow()->grab().toImage().isNull());
}

// Quits as the learner does. A route that opened a lesson left a round pending: the quit asks
// about it once, and the learner chooses to quit.
void quitAfter(const RouteCase &c, program::Program &p) {
    int asked = 0;
    p.quitGuard().setConfirm(
        [&asked](const appservices::Pending &pending, const QString &, const QString &) {
            ++asked;
            EXPECT_EQ(pending.done, 0);
            EXPECT_GT(pending.total, 0);
            return true;
        });
    EXPECT_TRUE(p.quitGuard().quit(shell::QuitGuard::Reason::user));
    EXPECT_EQ(asked, c.opensRound ? 1 : 0);
}

std::vector<RouteCase> everyRoute() {
    using Kind = app::Pane::Kind;
    using apptypes::Skill;
    std::vector<RouteCase> cases{
        {"home", "main", app::Pane{Kind::home}},
        {"stats", "main", app::Pane{Kind::stats}, app::StatsTab::overview},
        {"garden", "main", app::Pane{Kind::stats}, app::StatsTab::garden},
        {"compete", "main", app::Pane{Kind::compete}},
        {"theme", "main", app::Pane{Kind::theme}},
        {"account", "main", app::Pane{Kind::account}},
        {"settings", "main", app::Pane{Kind::settings}},
        // A new learner has nothing due: the review sheet asks which review to run.
        {"review", "main", std::nullopt, std::nullopt, true},
        {"review:speaking", "main", std::nullopt, std::nullopt, true},
        // Nothing to review yet: the study screen says the lesson cannot be opened.
        {"review:grammar", "typing:grammar:review:1"},
        {"welcome", "welcome"},
        {"vocab:U03-v-u1", "typing:vocab:U03-v-u1:0", {}, {}, false, true},
        {"grammar:U03-g-u1:extra", "typing:grammar:U03-g-u1:0", {}, {}, false, true},
        {"nothing-known", "main"},
    };
    for (const Skill s : Skill::allCases)
        cases.push_back({std::string(Skill(s).rawValue()), "main", app::Pane{Kind::skill, s}});
    return cases;
}

TEST(WholeProgram, StartsOnEveryPaneAndRouteGivenAsTheLaunchArgument) {
    for (const RouteCase &c : everyRoute()) {
        SCOPED_TRACE(c.route);
        bool ran = false;
        const int code = runProgram(
            [&](program::Program &p) {
                ran = true;
                expectRoute(c, p);
                quitAfter(c, p);
            },
            {QStringLiteral("-pane"), QString::fromStdString(c.route)});
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }
}

TEST(WholeProgram, StartsOnThePaneKeptInTheSettings) {
    const std::vector<RouteCase> cases{
        {"stats", "main", app::Pane{app::Pane::Kind::stats}, app::StatsTab::overview},
        {"garden", "main", app::Pane{app::Pane::Kind::stats}, app::StatsTab::garden},
        {"vocab:U03-v-u1", "typing:vocab:U03-v-u1:0", {}, {}, false, true},
    };
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(c.route);
        userDefaults().setValue("pane", QString::fromStdString(c.route));
        bool ran = false;
        const int code = runProgram([&](program::Program &p) {
            ran = true;
            expectRoute(c, p);
            quitAfter(c, p);
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }
    userDefaults().remove("pane");
}

// The page shown at the start, or after a sidebar click, holds the keyboard: Return does what its
// button's title promises ("Học mới … (Enter)", "Học tiếp: … (Enter)") without a click first.
TEST(WholeProgram, ReturnStartsWhatThePageOffersWithoutAClickFirst) {
    using Kind = app::Screen::Kind;
    const struct {
        const char *route;
        const char *clickRow; // a sidebar row clicked first, or none
        Kind opens;
    } cases[] = {
        {"home", nullptr, Kind::typing},       {"vocab", nullptr, Kind::typing},
        {"speaking", nullptr, Kind::speaking}, {"home", "Từ vựng", Kind::typing},
        {"vocab", "Học tiếp", Kind::typing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.route) + (c.clickRow ? std::string(" then ") + c.clickRow : ""));
        bool ran = false;
        const int code = runProgram(
            [&](program::Program &p) {
                ran = true;
                app::AppCoordinator &app = *p.context().app;
                auto *main = qobject_cast<shell::MainView *>(p.mainWindow()->root()->page());
                ASSERT_NE(main, nullptr);
                if (c.clickRow) {
                    for (shell::NavRow *row : main->sidebar()->rows())
                        if (row->title() == QString::fromUtf8(c.clickRow))
                            QTest::mouseClick(row, Qt::LeftButton);
                    testsupport::settle(50);
                }
                QWidget *focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                EXPECT_TRUE(main->pane()->isAncestorOf(focus)) << focus->metaObject()->className();
                QTest::keyClick(focus, Qt::Key_Return);
                EXPECT_TRUE(testsupport::waitUntil([&] { return app.screen().kind == c.opens; }));
                p.quitGuard().setConfirm([](const appservices::Pending &, const QString &,
                                            const QString &) { return true; });
                p.quitGuard().quit(shell::QuitGuard::Reason::user);
            },
            {QStringLiteral("-pane"), QString::fromUtf8(c.route)});
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }
}

// A route to a unit that does not open lands a guest on home, which says why in the program's
// words; a unit that exists but needs an account also raises its sheet.
TEST(WholeProgram, AUnitTheRouteCannotOpenLandsOnHomeThatSaysWhy) {
    const struct {
        const char *route;
        const char *says; // a part of the notice
        bool locked;      // the locked-unit sheet is up too
    } cases[] = {
        {"vocab:V1-u2", "cần tài khoản miễn phí", true},
        {"vocab:NOPE", "Không tìm thấy unit “NOPE” trong Từ vựng", false},
        {"grammar:U03", "Không tìm thấy unit “U03” trong Grammar", false},
        {"vocab:U03-v-u1", nullptr, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route);
        bool ran = false;
        const int code = runProgram(
            [&](program::Program &p) {
                ran = true;
                app::AppCoordinator &app = *p.context().app;
                testsupport::settle(50);
                if (!c.says) {
                    EXPECT_EQ(app.screen().kind, app::Screen::Kind::typing);
                    EXPECT_TRUE(p.context().routeNotice->text().isEmpty());
                    p.quitGuard().setConfirm([](const appservices::Pending &, const QString &,
                                                const QString &) { return true; });
                    p.quitGuard().quit(shell::QuitGuard::Reason::user);
                    return;
                }
                EXPECT_EQ(p.mainWindow()->root()->identity(), "main");
                EXPECT_TRUE(app.section() == app::Pane{app::Pane::Kind::home});
                EXPECT_EQ(app.lockedUnit().has_value(), c.locked);
                auto *main = qobject_cast<shell::MainView *>(p.mainWindow()->root()->page());
                ASSERT_NE(main, nullptr);
                auto *homePage = qobject_cast<home::HomePage *>(main->pane());
                ASSERT_NE(homePage, nullptr);
                EXPECT_TRUE(homePage->noticeText().contains(QString::fromUtf8(c.says)))
                    << homePage->noticeText().toStdString();
                // Above the greeting, in the column of the cards below it.
                ASSERT_TRUE(homePage->notice()->isVisible());
                const auto placed = [&](const QWidget *w) {
                    return QRect(w->mapTo(homePage, QPoint(0, 0)), w->size());
                };
                const auto expectAboveTheCards = [&] {
                    // Home rebuilds its cards when the scale changes: found afresh each time.
                    const QWidget *card = homePage->view()->findChild<QWidget *>("learnNewCard");
                    ASSERT_NE(card, nullptr);
                    EXPECT_LT(placed(homePage->notice()).bottom(), placed(card).top());
                    EXPECT_EQ(placed(homePage->notice()).left(), placed(card).left());
                };
                expectAboveTheCards();
                EXPECT_EQ(homePage->notice()->accessibleName(), homePage->noticeText());
                const QString shot =
                    QStringLiteral("route-notice-") + QString::fromUtf8(c.route).replace(':', '-');
                roadtest::screenshot(p, shot);
                // At 150 % too.
                app.update([](apptypes::SaveData &s) { s.prefs.scale = 150; });
                testsupport::settle(50);
                expectAboveTheCards();
                roadtest::screenshot(p, shot + QStringLiteral("-150"));
                // The locked-unit sheet is up over home; dismissed, home is the learner's again.
                if (c.locked) {
                    ASSERT_TRUE(testsupport::waitUntil(
                        [&] { return p.mainWindow()->root()->sheet() != nullptr; }));
                    p.mainWindow()->root()->sheet()->reject();
                    testsupport::settle(50);
                }
                // Closed by the learner, it stays closed.
                QTest::mouseClick(homePage->notice()->findChild<QAbstractButton *>(),
                                  Qt::LeftButton);
                EXPECT_TRUE(homePage->noticeText().isEmpty());
                EXPECT_TRUE(p.context().routeNotice->text().isEmpty());
                p.quitGuard().quit(shell::QuitGuard::Reason::user);
            },
            {QStringLiteral("-pane"), QString::fromUtf8(c.route)});
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }
}

// The launch check ends on its own whatever the route opened: a lesson's round is saved as on
// "Thoát", nobody being there to answer the question.
TEST(WholeProgram, ExitAfterFirstPaintEndsAlsoOnALesson) {
    for (const char *route : {"home", "vocab:U03-v-u1"}) {
        SCOPED_TRACE(route);
        std::optional<app::Screen::Kind> shownAtQuit;
        // A question left up would wait forever: the watchdog answers "Ở lại" after a while, and
        // the run ends with a failure.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            program::Program *p = program::Program::current();
            if (!p)
                return;
            poll.stop();
            watchdog.start(20000);
            QObject::connect(&p->quitGuard(), &shell::QuitGuard::quitRequested,
                             [&, p] { shownAtQuit = p->context().app->screen().kind; });
        });
        poll.start();
        const int code = runProgram([&](program::Program &) {},
                                    {QStringLiteral("-pane"), QString::fromUtf8(route),
                                     QStringLiteral("-exitAfterFirstPaint"), QStringLiteral("1")});
        EXPECT_EQ(code, 0);
        ASSERT_TRUE(shownAtQuit);
        EXPECT_EQ(*shownAtQuit, std::string(route) == "home" ? app::Screen::Kind::main
                                                             : app::Screen::Kind::typing);
    }
}

} // namespace
