// The road of a new learner through the whole program: started through `program::run` on a new
// profile, it opens on the welcome screen; Return starts the try-out, the six idioms are typed on
// the pad with synthetic keys, the placement result follows, and choosing a level ends the
// onboarding, which "vocab.sqlite" keeps: the next start opens the main screen.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Onboarding/LevelCardButton.h"
#include "Features/Onboarding/PlacementView.h"
#include "Features/Onboarding/TrialView.h"
#include "Features/Onboarding/WelcomeView.h"
#include "HQXThemeKit/Segmented.h"
#include "Localization/Localization.h"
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

struct SavedOnboarding {
    bool onboarded = false;
    std::string startLevel;
    long long turns = -1;
};

SavedOnboarding readStore() {
    SavedOnboarding out;
    const QString path = QDir(home->path()).filePath(".local/share/Quenwick/vocab.sqlite");
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT json_extract(value, '$.onboarded'), "
                       "json_extract(value, '$.progress.startLevel') FROM meta WHERE key='save'",
                       -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW) {
        out.onboarded = sqlite3_column_int(st, 0) == 1;
        if (const unsigned char *level = sqlite3_column_text(st, 1))
            out.startLevel = reinterpret_cast<const char *>(level);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT count(*) FROM attempt_record", -1, &st, nullptr);
    if (st && sqlite3_step(st) == SQLITE_ROW)
        out.turns = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

template <typename Page> Page *shownPage(shell::RootView *root) {
    Page *page = nullptr;
    testsupport::waitUntil([&] { return (page = qobject_cast<Page *>(root->page())) != nullptr; });
    return page;
}

// A language chosen on the welcome screen is applied by the next start: the texts and the picker
// are English.
TEST(OnboardingRoad, TheNextStartAfterChoosingEnglishShowsTheWelcomeInEnglish) {
    QSettings defaults(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenwick"),
                       QStringLiteral("Quenwick"));
    defaults.setValue(QStringLiteral("uiLanguage"), QStringLiteral("en"));
    defaults.sync();
    QString shown;
    bool greeted = false;
    runProgram([&](program::Program &p) {
        if (auto *welcome = shownPage<onboarding::WelcomeView>(p.mainWindow()->root())) {
            shown = welcome->languagePicker()->selection().toString();
            for (const QLabel *label : welcome->findChildren<QLabel *>())
                greeted |= label->text() == QStringLiteral("Hello there.");
        }
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(shown, "en");
    EXPECT_TRUE(greeted);
    defaults.remove(QStringLiteral("uiLanguage"));
    defaults.sync();
    l10n::setLanguage("vi");
}

TEST(OnboardingRoad, ANewLearnerTakesTheTryOutAndIsPlacedAndTheStoreKeepsIt) {
    std::string first;
    bool typed = false;
    std::set<std::string> rounds; // what the top bar said of the item's step
    app::Screen placed;
    std::string chosen;
    const int code = runProgram([&](program::Program &p) {
        const auto quit = [&p] { p.quitGuard().quit(shell::QuitGuard::Reason::user); };
        auto app = p.context().app;
        shell::RootView *root = p.mainWindow()->root();
        first = root->identity();
        auto *welcome = shownPage<onboarding::WelcomeView>(root);
        if (!welcome)
            return quit();
        roadtest::screenshot(p, QStringLiteral("road-1-welcome"));
        QTest::keyClick(welcome, Qt::Key_Return);

        auto *trial = shownPage<onboarding::TrialView>(root);
        if (!trial || !trial->pad() || !trial->model().store()) {
            ADD_FAILURE() << "the try-out did not start a session";
            return quit();
        }
        study::StudyStore *store = trial->model().store();
        // The keys go where the window sends them: the pad has the focus.
        p.mainWindow()->activateWindow();
        testsupport::waitUntil([&] { return QApplication::focusWidget() == trial->pad(); });
        EXPECT_EQ(QApplication::focusWidget(), trial->pad());
        for (int i = 0; i < 3000 && !store->finished(); ++i) {
            const bool firstSecondRound = rounds.insert(trial->roundText().toStdString()).second &&
                                          trial->roundText().contains(QStringLiteral("lần 2"));
            if (firstSecondRound)
                roadtest::screenshot(p, QStringLiteral("road-2-try-out"));
            QKeyEvent key =
                testsupport::keyFor(testsupport::nextInput(store->phase(), store->typing()));
            QWidget *target =
                QApplication::focusWidget() ? QApplication::focusWidget() : trial->pad();
            QApplication::sendEvent(target, &key);
            testsupport::settle(15); // a quick learner: the engine counts speed after 1.8 s
        }
        typed = store->finished();
        auto *placement = shownPage<onboarding::PlacementView>(root);
        if (!placement)
            return quit();
        placed = app->screen();
        roadtest::screenshot(p, QStringLiteral("road-3-placement"));
        // A level other than the recommended one.
        for (onboarding::LevelCardButton *card : placement->levelCards())
            if (!card->card().recommended) {
                chosen = card->card().code;
                QTest::mouseClick(card, Qt::LeftButton);
                break;
            }
        testsupport::waitUntil([&] { return app->screen() == app::Screen::main(); });
        EXPECT_EQ(root->identity(), "main");
        EXPECT_TRUE(app->flush());
        quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(first, "welcome");
    EXPECT_TRUE(typed);
    // Each idiom is typed twice, and the bar says which time it is.
    EXPECT_TRUE(rounds.contains("Lượt 1/2")) << testing::PrintToString(rounds);
    EXPECT_TRUE(rounds.contains("Lượt 2/2 · lần 2")) << testing::PrintToString(rounds);
    EXPECT_EQ(placed.kind, app::Screen::Kind::placement);
    EXPECT_GT(placed.wpm, 0);
    EXPECT_GT(placed.acc, 0);
    ASSERT_FALSE(chosen.empty());

    const SavedOnboarding saved = readStore();
    EXPECT_TRUE(saved.onboarded);
    EXPECT_EQ(saved.startLevel, chosen);
    EXPECT_EQ(saved.turns, 0); // the try-out stores no turn

    std::string next;
    runProgram([&](program::Program &p) {
        next = p.mainWindow()->root()->identity();
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(next, "main");
}

} // namespace
