// The first road of a learner through the whole program: started through `program::run` in a
// temporary home whose store holds an onboarded learner, the home page's learn-new button opens the
// first sample unit, the lesson is typed to its end with key events on the study pad, the result
// screen shows the round's numbers and chart, the guarded quit ends the program, and the round is
// in "vocab.sqlite": its attempt, its turn-log rows and the memory of its items.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "Features/Study/Results/ResultView.h"
#include "Features/Study/Results/SpeedChart.h"
#include "Features/Study/TypingView.h"
#include "Features/Study/WordGlossTypingView.h"
#include "HQXThemeKit/ThemeContext.h"
#include "KQContent/SampleDataset.h"
#include "Learner/LocalDB/LocalDB.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/RootView.h"
#include "ProgramRoad.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "support/EventLoop.h"
#include "support/ScriptedLearner.h"
#include "support/StepInView.h"

namespace {

using roadtest::home;
using roadtest::runProgram;

QString storePath() {
    return QDir(home->path()).filePath(QStringLiteral(".local/share/Quenwick/vocab.sqlite"));
}

// Rows of a query's first column, as text.
std::vector<std::string> column(const char *sql) {
    std::vector<std::string> out;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(storePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto *text = sqlite3_column_text(st, 0);
        out.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The learner presses the key that makes `input` on the pad; letters outside ASCII (Vietnamese)
// go as text with no key code.
void press(QWidget *pad, const qwcore::InputEvent &input) {
    using Type = qwcore::InputEvent::Type;
    if (input.type == Type::char_) {
        const QString text = QString::fromStdString(input.text);
        const QChar c = text.front();
        if (text == QStringLiteral(" "))
            QTest::keyClick(pad, Qt::Key_Space);
        else if (text.size() == 1 && c.unicode() < 128 && c.isLetterOrNumber())
            QTest::sendKeyEvent(QTest::Click, pad, Qt::Key(c.toUpper().unicode()), text,
                                c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        else
            QTest::sendKeyEvent(QTest::Click, pad, Qt::Key_unknown, text, Qt::NoModifier);
        return;
    }
    if (input.type == Type::shortcut && input.shortcut.type == qwcore::ShortcutCmd::Type::choose) {
        QTest::keyClick(pad, Qt::Key(Qt::Key_0 + input.shortcut.value));
        return;
    }
    if (input.type == Type::shortcut) {
        QTest::keyClick(pad, Qt::Key_Return, Qt::ShiftModifier);
        return;
    }
    QTest::keyClick(pad, Qt::Key_Return);
}

TEST(LessonRoad, HomeToFirstUnitTypedToTheResultScreenQuitAndStored) {
    // An onboarded learner (the program opens on the home page, not the welcome screen) who met
    // the first phrase of the first sample unit in the try-out, so that the home page proposes
    // that unit's next batch.
    const auto sample = kqcontent::SampleDatasetV2::load();
    ASSERT_TRUE(sample);
    const auto sampleRefs = sample->unitRefs(kqcontent::SampleDatasetV2::vocabUnitID);
    ASSERT_GE(sampleRefs.size(), 2u);
    {
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        localdb::LocalDB db(storePath().toStdString());
        apptypes::SaveData save;
        save.onboarded = true;
        kqtyping::Stat met;
        met.n = 1;
        met.m = 1;
        save.progress.memory[sampleRefs.front()] = met;
        ASSERT_TRUE(db.write(nullptr, save));
    }

    std::string opened, firstSample, resultPage;
    bool typed = false;
    long long turns = 0;
    apptypes::Attempt last;
    std::set<std::string> roundRefs;
    std::vector<std::string> kpis;
    qsizetype chartPoints = 0;
    size_t seriesSize = 0;
    bool quit = false;
    app::Pane leftTo{app::Pane::Kind::home};
    const int code = runProgram([&](program::Program &p) {
        auto app = p.context().app;
        shell::RootView *root = p.mainWindow()->root();
        auto finish = [&] { quit = p.quitGuard().quit(shell::QuitGuard::Reason::user); };
        EXPECT_EQ(root->identity(), "main");
        firstSample = app->sampleUnitID(apptypes::Skill::vocab).value_or("");

        auto *learnNew = p.mainWindow()->findChild<QAbstractButton *>("learnNewButton");
        if (!learnNew) {
            ADD_FAILURE() << "the home page offers no new unit";
            return finish();
        }
        QTest::mouseClick(learnNew, Qt::LeftButton);
        testsupport::waitUntil([&] { return root->identity().rfind("typing:", 0) == 0; });
        opened = app->screen().unit;
        auto *view = qobject_cast<studyscreen::TypingView *>(root->page());
        if (!view || !view->host()) {
            ADD_FAILURE() << "the study screen did not open the lesson";
            return finish();
        }
        const auto host = view->host();
        study::StudyStore &store = host->store();
        for (int i = 0; i < 6000 && !store.finished(); ++i) {
            press(view->pad(), testsupport::nextInput(store.phase(), store.typing()));
            testsupport::settle(40); // a learner's pace; the session's short delays run meanwhile
        }
        typed = store.finished();
        testsupport::waitUntil([&] { return app->screen().kind == app::Screen::Kind::result; });
        testsupport::settle(50);
        resultPage = root->identity();
        turns = host->recordCount();
        if (app->lastResult())
            last = *app->lastResult();
        for (const auto &c : app->lastRoundChanges())
            roundRefs.insert(c.ref);
        seriesSize = app->lastSeries().size();
        if (auto *result = qobject_cast<studyresults::ResultView *>(root->page())) {
            for (QLabel *value : result->findChildren<QLabel *>("kpiValue"))
                kpis.push_back(value->text().toStdString());
            if (auto *chart = result->findChild<studyresults::SpeedChart *>("speedChart"))
                chartPoints = chart->linePoints().size();
            // The keyboard's way out, beside the window's menus (whose Ctrl+1 to Ctrl+3 pick the
            // hint level while typing): Ctrl+2 opens the rooms on the main window.
            result->setFocus();
            QTest::keyClick(result, Qt::Key_2, Qt::ControlModifier);
            testsupport::waitUntil([&] { return root->identity() == "main"; });
            leftTo = app->section();
        }
        finish();
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(quit);
    EXPECT_EQ(opened, firstSample);
    EXPECT_EQ(opened, kqcontent::SampleDatasetV2::vocabUnitID);
    ASSERT_TRUE(typed);
    EXPECT_EQ(resultPage, "result:vocab:" + opened);
    EXPECT_EQ(leftTo.kind, app::Pane::Kind::compete);

    // The result screen showed this round's numbers and its chunks' speeds.
    ASSERT_EQ(kpis.size(), 4u);
    EXPECT_EQ(kpis[0], std::to_string(last.wpm) + " WPM");
    EXPECT_EQ(kpis[1], std::to_string(last.acc) + "%");
    EXPECT_EQ(kpis[2], std::to_string(last.seconds / 60) + " phút " +
                           std::to_string(last.seconds % 60) + " giây");
    EXPECT_GT(last.wpm, 0);
    EXPECT_EQ(last.acc, 100);
    ASSERT_GE(seriesSize, 2u);
    EXPECT_EQ(size_t(chartPoints), seriesSize);

    // The store after quitting: the attempt, every turn, and the memory of the round's items.
    const auto attempts = column("SELECT unit || ':' || skill || ':' || wpm || ':' || done "
                                 "FROM attempt");
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0], opened + ":vocab:" + std::to_string(last.wpm) + ":1");
    EXPECT_GT(turns, 0);
    EXPECT_EQ(column("SELECT count(*) FROM attempt_record"),
              std::vector<std::string>{std::to_string(turns)});
    ASSERT_FALSE(roundRefs.empty());
    const auto remembered = column("SELECT ref FROM item_stat");
    for (const std::string &ref : roundRefs)
        EXPECT_NE(std::find(remembered.begin(), remembered.end(), ref), remembered.end()) << ref;
    const auto turnRefs = column("SELECT DISTINCT item_ref FROM attempt_record");
    for (const std::string &ref : turnRefs)
        EXPECT_TRUE(roundRefs.contains(ref)) << ref;
}

} // namespace

// The first sample unit in the program's own window at its default size, with "Cỡ giao diện" at
// 100, 135 and 150 %: every step of every phrase, as it starts, half typed and typed through,
// shows on the lesson screen below the menu bar, the top bar and the progress bar and above the
// keyboard and the footer, whole, or where it scrolls with the line being typed in view; the
// typed text is drawn at the chosen size, one size through the lesson, never smaller at a larger
// size.
TEST(LessonRoad, EveryStepReadsAtTheChosenSizeInTheDefaultWindow) {
    {
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        localdb::LocalDB db(storePath().toStdString());
        apptypes::SaveData save;
        save.onboarded = true;
        ASSERT_TRUE(db.write(nullptr, save));
    }
    std::set<std::string> seen;
    std::vector<std::string> faults;
    std::map<int, std::set<double>> scales, typedText;
    const int code = runProgram(
        [&](program::Program &p) {
            auto app = p.context().app;
            p.quitGuard().setConfirm([](const appservices::Pending &, const QString &,
                                        const QString &) { return true; });
            // The desktop's text at its usual size: the offered sizes are the scales 1.0, 1.35
            // and 1.5.
            p.context().systemBodySize = [] { return 13.0; };
            p.mainWindow()->resize(1200, 760);
            shell::RootView *root = p.mainWindow()->root();
            app->open(std::string(kqcontent::SampleDatasetV2::vocabUnitID), apptypes::Skill::vocab);
            testsupport::waitUntil([&] { return root->identity().rfind("typing:", 0) == 0; });
            auto *view = qobject_cast<studyscreen::TypingView *>(root->page());
            if (!view || !view->host()) {
                ADD_FAILURE() << "the study screen did not open the lesson";
                p.quitGuard().quit(shell::QuitGuard::Reason::user);
                return;
            }
            study::StudyStore &store = view->host()->store();
            std::string looked;
            std::set<std::string> skipped;
            for (int i = 0; i < 6000 && !store.finished(); ++i) {
                const qwcore::PhaseState &phase = store.phase();
                const qwcore::TypingDelta &typing = store.typing();
                const int typed = typing.done                                ? 2
                                  : typing.cursor * 2 >= typing.cells.size() ? 1
                                                                             : 0;
                const std::string state =
                    std::to_string(phase.itemIndex) + "/" + std::to_string(phase.stepIndex) + "/" +
                    std::to_string(phase.inWrongClear) + "/" + std::to_string(typed) + "/" +
                    std::to_string(phase.step && phase.step->inserted) + "/" +
                    std::to_string(phase.quiz && phase.quiz->chosen);
                if (phase.step && state != looked) {
                    looked = state;
                    const std::string what = std::to_string(int(phase.step->kind)) +
                                             (phase.quiz && phase.quiz->chosen ? " answered" : "") +
                                             (phase.step->inserted ? " again" : "");
                    const bool first = seen.insert(what).second;
                    for (const int percent : {100, 135, 150}) {
                        app->update([percent](apptypes::SaveData &s) { s.prefs.scale = percent; });
                        testsupport::settleLayouts();
                        scales[percent].insert(hqxthemekit::ThemeContext::of(view)->uiScale());
                        const std::string at = "step " + what + " of " + phase.itemRef +
                                               " (state " + state + ") at " +
                                               std::to_string(percent) + " %: ";
                        for (const std::string &part : testsupport::stepNotInView(view->pad()))
                            faults.push_back(at + part);
                        if (QWidget *row = view->pad()->body()->typedRow()) {
                            QFont font;
                            if (auto *line = row->findChild<studyviews::CellLineView *>())
                                font = line->cellFont();
                            else if (auto *word = row->findChild<studyscreen::GlossColumnView *>())
                                font = word->wordFont();
                            typedText[percent].insert(QFontInfo(font).pixelSize());
                        }
                        if (first)
                            roadtest::screenshot(p, QStringLiteral("lesson-step-%1-%2")
                                                        .arg(QString::fromStdString(what))
                                                        .arg(percent));
                    }
                }
                // Every other phrase's first typing is skipped, so that it is typed again.
                const bool skip = phase.step && qwcore::isTyping(phase.step->kind) &&
                                  !phase.step->inserted && phase.itemIndex % 2 == 0 &&
                                  typing.cursor == 0 && skipped.insert(phase.itemRef).second;
                press(view->pad(),
                      skip ? qwcore::InputEvent::command({qwcore::ShortcutCmd::Type::skip, 0})
                           : testsupport::nextInput(store.phase(), store.typing()));
                testsupport::settle(20);
            }
            if (!store.finished())
                faults.push_back("the lesson did not end");
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        },
        {});
    EXPECT_EQ(code, 0);
    for (size_t i = 0; i < std::min<size_t>(faults.size(), 40); ++i)
        ADD_FAILURE() << faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults in all";
    // Typing in English and in Vietnamese, the quiz and its answer, typing again.
    EXPECT_GE(seen.size(), 5u);
    EXPECT_EQ(scales, (std::map<int, std::set<double>>{{100, {1.0}}, {135, {1.35}}, {150, {1.5}}}));
    for (const auto &[percent, sizes] : typedText)
        EXPECT_EQ(sizes.size(), 1u) << "the typed text at " << percent << " % changes size";
    ASSERT_EQ(typedText.size(), 3u);
    EXPECT_LT(*typedText[100].rbegin(), *typedText[135].begin());
    EXPECT_LT(*typedText[135].rbegin(), *typedText[150].begin());
}
