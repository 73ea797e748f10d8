// Starts the whole program on every pane and route its launch value can name, given as the
// "-pane" argument and kept in the settings, and sees the page it opens drawn.
#include <QDir>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Study/TypingView.h"
#include "Learner/AppTypes/Skill.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "ProgramRoad.h"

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

} // namespace
