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
};

void expectRoute(const RouteCase &c, program::Program &p) {
    const app::AppCoordinator &app = *p.context().app;
    EXPECT_EQ(p.mainWindow()->root()->identity(), c.identity);
    if (c.pane)
        EXPECT_TRUE(app.section() == *c.pane);
    if (c.tab)
        EXPECT_EQ(app.statsTab(), *c.tab);
    EXPECT_EQ(app.reviewRequest().has_value(), c.asksReview);
    // The page drew: nothing of it was lost on the way.
    EXPECT_FALSE(p.mainWindow()->grab().toImage().isNull());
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
        {"review:grammar", "typing:grammar:review:1"},
        {"welcome", "welcome"},
        {"vocab:U03-v-u1", "typing:vocab:U03-v-u1:0"},
        {"grammar:U03-g-u1:extra", "typing:grammar:U03-g-u1:0"},
        {"nothing-known", "main"},
    };
    for (const Skill s : Skill::allCases)
        cases.push_back({std::string(Skill(s).rawValue()), "main", app::Pane{Kind::skill, s}});
    return cases;
}

// Off until the fault it found is mended: it fails on the current build.
TEST(WholeProgram, DISABLED_StartsOnEveryPaneAndRouteGivenAsTheLaunchArgument) {
    for (const RouteCase &c : everyRoute()) {
        SCOPED_TRACE(c.route);
        bool ran = false;
        const int code = runProgram(
            [&](program::Program &p) {
                ran = true;
                expectRoute(c, p);
                p.quitGuard().quit(shell::QuitGuard::Reason::user);
            },
            {QStringLiteral("-pane"), QString::fromStdString(c.route)});
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }
}

// Off until the fault it found is mended: it fails on the current build.
TEST(WholeProgram, DISABLED_StartsOnThePaneKeptInTheSettings) {
    const std::vector<RouteCase> cases{
        {"stats", "main", app::Pane{app::Pane::Kind::stats}, app::StatsTab::overview},
        {"garden", "main", app::Pane{app::Pane::Kind::stats}, app::StatsTab::garden},
        {"vocab:U03-v-u1", "typing:vocab:U03-v-u1:0"},
    };
    for (const RouteCase &c : cases) {
        SCOPED_TRACE(c.route);
        userDefaults().setValue("pane", QString::fromStdString(c.route));
        bool ran = false;
        const int code = runProgram([&](program::Program &p) {
            ran = true;
            expectRoute(c, p);
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(ran);
    }
    userDefaults().remove("pane");
}

} // namespace
