// The road of a lesson through the whole program: started through `program::run` in a temporary
// home, a sample unit is opened, the router shows the study screen, the learner types the lesson
// to its end on the pad, the result screen follows and the round is in "vocab.sqlite".
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "Features/Study/StudyBars.h"
#include "Features/Study/StudyPanels.h"
#include "Features/Study/TypingView.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "ProgramRoad.h"
#include "support/EventLoop.h"
#include "support/LearnerKeys.h"
#include "support/ScriptedLearner.h"

namespace {

using roadtest::home;
using roadtest::runProgram;
using testsupport::keyFor;

long long attempts(const QString &path) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM attempt_record", -1, &st, nullptr);
    const long long n = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

TEST(StudyRoad, ALessonTypedInTheProgramEndsOnTheResultScreenAndIsStored) {
    bool typed = false;
    long long turns = 0;
    std::string firstSpeed;
    std::set<std::string> rounds;             // what the top bar said beside the hint, item by item
    bool sawEnglish = false, sawSlow = false; // the side panel's listen buttons
    std::string after;
    const int code = runProgram([&](program::Program &p) {
        auto app = p.context().app;
        app->open("U03-v-u1", apptypes::Skill::vocab);
        shell::RootView *root = p.mainWindow()->root();
        auto *view = qobject_cast<studyscreen::TypingView *>(root->page());
        if (!view || !view->host()) {
            ADD_FAILURE() << "the study screen did not open the lesson";
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
            return;
        }
        const auto host = view->host();
        study::StudyStore &store = host->store();
        // No speed before the engine has measured one.
        firstSpeed = view->progressBar()->speedText().toStdString();
        for (int i = 0; i < 6000 && !store.finished(); ++i) {
            if (view->topBar()) {
                const QString round = view->topBar()->roundBadge();
                if (rounds.insert(round.toStdString()).second && rounds.size() == 3)
                    roadtest::screenshot(p, QStringLiteral("road-4-lesson"));
            }
            if (const auto *side = view->findChild<studyscreen::StudySide *>()) {
                sawEnglish |= side->enButton()->isVisibleTo(side);
                sawSlow |= side->slowButton()->isVisibleTo(side);
            }
            QKeyEvent key = keyFor(testsupport::nextInput(store.phase(), store.typing()));
            QApplication::sendEvent(view->pad(), &key);
            testsupport::settle(5); // the session's short delays run on the event loop
        }
        typed = store.finished();
        testsupport::waitUntil([&] { return app->screen().kind == app::Screen::Kind::result; });
        after = root->identity();
        roadtest::screenshot(p, QStringLiteral("road-5-result"));
        turns = host->recordCount();
        EXPECT_TRUE(app->flush());
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(typed);
    EXPECT_EQ(after, "result:vocab:U03-v-u1");
    EXPECT_GT(turns, 0);
    EXPECT_EQ(firstSpeed.rfind("— WPM", 0), 0u) << firstSpeed;
    // A new item types its English twice, and the bar says which time it is.
    const auto said = [&rounds](const std::string &part) {
        return std::any_of(rounds.begin(), rounds.end(),
                           [&](const std::string &r) { return r.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(said("Lượt 1/")) << testing::PrintToString(rounds);
    EXPECT_TRUE(said("Lượt 2/")) << testing::PrintToString(rounds);
    EXPECT_TRUE(said(" · lần 2")) << testing::PrintToString(rounds);
    EXPECT_TRUE(sawEnglish);
    EXPECT_TRUE(sawSlow);
    EXPECT_EQ(attempts(QDir(home->path()).filePath(".local/share/Quenwick/vocab.sqlite")), turns);
}

} // namespace
