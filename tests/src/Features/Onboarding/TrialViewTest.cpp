// The try-out screen over the real coordinator and engine, under manual timers: the minute from
// the first key, the end on time-out or when the six idioms are done, the ways back to the
// welcome screen, and nothing left in the learner's records.
#include "Features/Onboarding/TrialView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>

#include "OnboardingFixture.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "support/LearnerKeys.h"
#include "support/ScriptedLearner.h"

namespace {

using onboarding::TrialModel;
using onboarding::TrialView;

TEST(TrialCountdown, WholeSecondsLeftAndTheirText) {
    struct Case {
        double elapsedMs;
        int remaining;
        const char *text;
    };
    const Case cases[] = {
        {0, 60, "1:00"},     {999, 60, "1:00"},    {1000, 59, "0:59"},
        {54'999, 6, "0:06"}, {55'000, 5, "0:05"},  {59'999, 1, "0:01"},
        {60'000, 0, "0:00"}, {600'000, 0, "0:00"}, {-5'000, 60, "1:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elapsedMs);
        EXPECT_EQ(onboarding::remainingSeconds(c.elapsedMs), c.remaining);
        EXPECT_EQ(onboarding::countdownText(c.remaining), c.text);
    }
}

struct TrialViewTest : onboardingtest::OnboardingFixture {
    std::unique_ptr<TrialView> view;

    void SetUp() override {
        OnboardingFixture::SetUp();
        app->setScreen(app::Screen::trial());
        show();
    }
    void TearDown() override { view.reset(); }

    void show() {
        TrialModel::Options o;
        o.monotonic = [this] { return timers.nowMs; };
        o.scheduler = timers.scheduler();
        o.clock = [this] { return wallMs + timers.nowMs; };
        view = std::make_unique<TrialView>(app, o);
        view->resize(1100, 760);
        view->show();
        view->activate();
        QCoreApplication::processEvents();
    }
    TrialModel &model() { return view->model(); }
    study::StudyStore &store() { return *model().store(); }
    // Moves the time on round by round, as the event loop would.
    void run(double ms) {
        for (double left = ms; left > 0; left -= TrialModel::kRoundMs)
            timers.advance(std::min(left, TrialModel::kRoundMs));
    }
    void press(QKeyEvent key) { QApplication::sendEvent(view->pad(), &key); }
    void typeNext() {
        press(testsupport::keyFor(testsupport::nextInput(store().phase(), store().typing())));
    }
};

TEST_F(TrialViewTest, WithNoKeyTheMinuteNeverStarts) {
    ASSERT_TRUE(model().store());
    ASSERT_TRUE(view->pad());
    EXPECT_EQ(view->countdownText(), "1:00");
    EXPECT_EQ(view->speedText(), "— WPM");
    run(180'000);
    EXPECT_FALSE(model().started());
    EXPECT_EQ(view->countdownText(), "1:00");
    EXPECT_TRUE(model().running());
    EXPECT_EQ(app->screen(), app::Screen::trial());
}

TEST_F(TrialViewTest, TheMinuteRunsFromTheFirstRoundThatSeesAKeyAndEndsOnTheDot) {
    run(1000);
    timers.advance(100); // between two rounds
    typeNext();
    EXPECT_GT(store().metrics().keys, 0);
    EXPECT_FALSE(model().started());
    timers.advance(150); // the round at 1.25 s notices the key
    EXPECT_TRUE(model().started());
    const double start = timers.nowMs;
    run(750);
    EXPECT_EQ(view->countdownText(), "1:00"); // 0.75 s after the start
    run(250);
    EXPECT_EQ(view->countdownText(), "0:59"); // one whole second

    // A change of the computer's clock moves neither the countdown, nor the end, nor the speed.
    wallMs += 3'600'000;
    run(250);
    EXPECT_EQ(view->countdownText(), "0:59");
    wallMs -= 2 * 3'600'000;
    for (int i = 0; i < 20; ++i) {
        typeNext();
        timers.advance(50);
    }
    run(start + 59'750 - timers.nowMs);
    EXPECT_EQ(view->countdownText(), "0:01");
    EXPECT_EQ(app->screen(), app::Screen::trial());
    const qwcore::MetricsSnapshot live = store().metrics();
    EXPECT_GT(live.wpm, 0);
    run(250);
    EXPECT_TRUE(model().ended());
    EXPECT_FALSE(model().running());
    EXPECT_EQ(app->screen(), app::Screen::placement(live.wpm, live.acc));
    EXPECT_EQ(store().effects()->pendingTaskCount(), 0u);
}

TEST_F(TrialViewTest, FinishingTheIdiomsEarlyEndsWithinARoundAndStoresNothing) {
    const auto before = app->save();
    for (int i = 0; i < 3000 && !store().finished(); ++i) {
        typeNext();
        timers.advance(40);
        if (model().ended())
            break;
    }
    ASSERT_TRUE(store().finished());
    EXPECT_LT(timers.nowMs, 60'000);
    if (!model().ended())
        timers.advance(TrialModel::kRoundMs);
    ASSERT_TRUE(model().ended());
    EXPECT_EQ(app->screen(), app::Screen::placement(store().metrics().wpm, store().metrics().acc));
    EXPECT_EQ(app->screen().acc, 100);
    EXPECT_GT(app->screen().wpm, 0);

    // The try-out leaves no trace: no turn, no item memory, no mastery change, no round.
    EXPECT_EQ(app->save().progress.memory, before.progress.memory);
    EXPECT_TRUE(app->save().progress.history.empty());
    EXPECT_TRUE(app->save().masteryHistory.empty());
    EXPECT_TRUE(app->save().progress.keyConfusions.empty());
    ASSERT_TRUE(app->flush());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QDir(dataDir()).filePath("vocab.sqlite").toUtf8().constData(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM attempt_record", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(TrialViewTest, EscButtonOrKeyLeadsBackToWelcomeAndANewTryOutStartsAfresh) {
    typeNext();
    run(2000);
    EXPECT_TRUE(model().started());
    // Named by what it does, not by its key alone.
    EXPECT_EQ(view->escButton()->accessibleName(), QStringLiteral("Thoát bài thử (Esc)"));
    QTest::mouseClick(view->escButton(), Qt::LeftButton);
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    EXPECT_FALSE(model().running());

    // Coming back makes a new screen: a new session and a full minute.
    const study::StudyStore *old = model().store();
    app->setScreen(app::Screen::trial());
    view.reset();
    show();
    EXPECT_NE(model().store(), old);
    EXPECT_FALSE(model().started());
    EXPECT_EQ(view->countdownText(), "1:00");
    EXPECT_EQ(store().metrics().keys, 0);

    // Esc on the pad goes to the session, which asks to leave at once.
    typeNext();
    press(QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    EXPECT_TRUE(store().effects()->exited());
    EXPECT_TRUE(app->save().progress.history.empty());
}

// The live speed follows the store once the engine has typing time enough to measure one; before
// that it shows as not measured, read aloud in words.
TEST_F(TrialViewTest, TheLiveSpeedFollowsTheStoreOnceMeasured) {
    const QLabel *speed = nullptr;
    for (QLabel *label : view->findChildren<QLabel *>())
        if (label->text() == "— WPM")
            speed = label;
    ASSERT_NE(speed, nullptr);
    for (int i = 0; i < 10; ++i) {
        typeNext();
        timers.advance(100);
    }
    ASSERT_FALSE(store().metrics().speedMeasured());
    EXPECT_EQ(view->speedText(), "— WPM");
    EXPECT_EQ(speed->accessibleName(), "Chưa đo được");
    for (int i = 0; i < 30; ++i) {
        typeNext();
        timers.advance(100);
    }
    EXPECT_GT(store().metrics().wpm, 0);
    EXPECT_EQ(view->speedText(), QStringLiteral("%1 WPM").arg(store().metrics().wpm));
    EXPECT_EQ(speed->accessibleName(), QString());
}

} // namespace
