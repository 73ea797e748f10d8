/*
 * Covers what happens between two typed segments: waiting for speech, choosing the next step and
 * checking a typed meaning. SpeechGate.wait hands a fresh token to a start function and later
 * reports one bool, through finish, the safety timeout, cancel or a newer wait. The fixture gives
 * the gate a manual clock, so timeouts pass without real waiting; one case uses the real event
 * loop. The remaining cases are tables over functions that depend on their arguments alone.
 */
#include "KQTyping/SegmentFlow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include "support/ManualTimers.h"

using namespace kqtyping;

namespace {

// Collects the gate's answers in a vector, so a test can see both the value and that the callback
// ran once.
class SpeechGateTest : public ::testing::Test {
protected:
    // The event-loop case needs an application object. QCoreApplication keeps a reference to argc
    // and uses argv for its whole life, so they are static like the object itself. An instance
    // that already exists is reused, since Qt allows one at a time.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "KQTypingTests";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    // Must be declared before gate, because members are initialised in declaration order and gate
    // is built from it.
    std::shared_ptr<testsupport::ManualTimers> clock =
        std::make_shared<testsupport::ManualTimers>();
    SpeechGate gate{clock};
    std::vector<bool> results;
    std::function<void(bool)> record() {
        return [this](bool r) { results.push_back(r); };
    }
};

} // namespace

TEST_F(SpeechGateTest, NothingStartedReturnsTrueAtOnce) {
    // The start function returns false to say that no speech began. The gate then answers true
    // inside the call and sets no timer.
    gate.wait(
        5, [](const QUuid &) { return false; }, record());
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(gate.isWaiting());
    EXPECT_EQ(clock->live(), 0);
}

TEST_F(SpeechGateTest, FinishEndsTheWaitWithItsValueOnce) {
    QUuid token;
    // The comma expression stores the token and then returns true, meaning that speech has
    // started.
    gate.wait(
        5, [&](const QUuid &t) { return token = t, true; }, record());
    EXPECT_TRUE(gate.isWaiting());
    EXPECT_TRUE(results.empty());
    gate.finish(QUuid::createUuid(), true); // not the active token
    EXPECT_TRUE(gate.isWaiting());
    gate.finish(token, false);
    // The second finish has the right token, but the wait is over, so its true must not reach the
    // callback.
    gate.finish(token, true);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(clock->live(), 0);
    clock->advance(10'000);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(SpeechGateTest, NewerWaitSupersedesOlderAndOldTokensAreIgnored) {
    QUuid first, second;
    std::vector<bool> firstResults;
    gate.wait(
        5, [&](const QUuid &t) { return first = t, true; },
        [&](bool r) { firstResults.push_back(r); });
    gate.wait(
        5, [&](const QUuid &t) { return second = t, true; }, record());
    // The older wait is answered with false as soon as the newer one begins; its callback is not
    // left hanging.
    EXPECT_EQ(firstResults, std::vector<bool>{false});
    // A late report for the replaced speech must not end the current wait, which is what the
    // tokens are for.
    gate.finish(first, true);
    EXPECT_TRUE(gate.isWaiting());
    gate.finish(second, true);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(firstResults.size(), 1u);
}

TEST_F(SpeechGateTest, SafetyTimeoutEndsAnUnreportedWait) {
    gate.wait(
        3.5, [](const QUuid &) { return true; }, record());
    // The wait is given in seconds and the clock in milliseconds: 3.5 s is still open at 3400 and
    // ends at 3500. Running out answers true, so the flow goes on even if speech never reports.
    clock->advance(3400);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(gate.isWaiting());
    clock->advance(100);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(gate.isWaiting());
}

TEST_F(SpeechGateTest, SpeechFinishedDuringStartEndsWithFalse) {
    gate.wait(
        5,
        [&](const QUuid &t) {
            // Called while wait is still inside the start function. The gate ends with false
            // although finish passes true, and no timer may be left behind.
            gate.finish(t, true);
            return true;
        },
        record());
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(gate.isWaiting());
    EXPECT_EQ(clock->live(), 0);
}

TEST_F(SpeechGateTest, CancelEndsTheWaitAndIsHarmlessWhenIdle) {
    gate.cancel();
    EXPECT_TRUE(results.empty());
    gate.wait(
        5, [](const QUuid &) { return true; }, record());
    gate.cancel();
    EXPECT_EQ(results, std::vector<bool>{false});
    clock->advance(10'000);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(SpeechGateTest, DestroyedGateStopsItsTimer) {
    auto owned = std::make_unique<SpeechGate>(clock);
    owned->wait(
        1, [](const QUuid &) { return true; }, record());
    EXPECT_EQ(clock->live(), 1);
    owned.reset();
    EXPECT_EQ(clock->live(), 0);
    clock->advance(5000);
    // Destruction differs from cancel: the callback is not called at all, since its owner may be
    // going away too.
    EXPECT_TRUE(results.empty());
}

TEST_F(SpeechGateTest, EventLoopSchedulerFiresTheSafetyTimeout) {
    SpeechGate real;
    // Zero, NaN and negative timeouts must still end the wait and not leave it open for good.
    for (double timeout : {0.0, std::nan(""), -3.0}) {
        results.clear();
        real.wait(
            timeout, [](const QUuid &) { return true; }, record());
        // Bounds the loop at five seconds, so a timeout that never fires fails the test instead of
        // hanging it.
        QDeadlineTimer deadline(5000);
        while (results.empty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(results, std::vector<bool>{true}) << timeout;
        EXPECT_FALSE(real.isWaiting());
    }
}

TEST(SpeechRatePolicy, RatesAndCeiling) {
    struct Rate {
        double multiplier;
        float en, vi;
    };
    // Base rates are 0.52 and 0.56, multiplied and then held between 0.35 and 0.75. For 0.5 the
    // English 0.26 is raised to 0.35; for 2.0 the 1.04 is cut to 0.75. NaN ends at the lower
    // limit.
    for (const Rate &r : {Rate{1.0, 0.52f, 0.56f}, Rate{0.5, 0.35f, 0.35f}, Rate{2.0, 0.75f, 0.75f},
                          Rate{std::nan(""), 0.35f, 0.35f}, Rate{1.25, 0.65f, 0.7f}}) {
        SCOPED_TRACE(r.multiplier);
        EXPECT_FLOAT_EQ(SpeechRatePolicy::englishRate(r.multiplier), r.en);
        EXPECT_FLOAT_EQ(SpeechRatePolicy::vietnameseRate(r.multiplier), r.vi);
    }
    // The double space, the newline and the trailing space check that words are counted, not
    // separators.
    const char *ten = "one two  three four five\nsix seven eight nine ten ";
    struct Ceiling {
        const char *text;
        double multiplier, seconds;
    };
    // The rows fit (2.2 + 0.65 * words) / multiplier, at least 4 seconds, with the multiplier no
    // lower than 0.5. Ten words give 8.7 at 1 and 17.4 at 0.4. Two words at 0.5 give 3.5 / 0.5 =
    // 7, so the minimum applies after the division.
    for (const Ceiling &c :
         {Ceiling{"", 1, 4}, Ceiling{ten, 1, 8.7}, Ceiling{ten, 0.4, 17.4}, Ceiling{ten, 2, 4.35},
          Ceiling{ten, std::nan(""), 17.4}, Ceiling{"xin chào", 0.5, 7}}) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(SpeechRatePolicy::safetyCeiling(c.text, c.multiplier), c.seconds);
    }
}

TEST(SegmentTransition, NextStep) {
    using T = SegmentTransition;
    struct Case {
        bool skipped, typeMeaning;
        std::optional<std::string> vi;
        bool autoPlay;
        T expected;
    };
    // A skip wins over everything and moves on without a pause. A meaning without words, such as
    // "...!", is treated like a missing one: the flow waits for speech if it plays by itself,
    // otherwise it pauses for 0.4.
    const Case cases[] = {
        {true, true, "con mèo", true, T::pause(0)},
        {false, true, "con mèo", true, T::typeMeaning("con mèo")},
        {false, true, "...!", true, T::waitSpeech()},
        {false, true, "...!", false, T::pause(0.4)},
        {false, false, "con mèo", false, T::pause(0.4)},
        {false, true, std::nullopt, true, T::waitSpeech()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(T::next(c.skipped, c.typeMeaning, c.vi, c.autoPlay), c.expected);
}

TEST(Meaning, WordsAndCheck) {
    // The tone mark may stand on either vowel in Vietnamese spelling; both forms must count as the
    // same word.
    EXPECT_EQ(Meaning::words("hoà"), Meaning::words("hòa"));
    EXPECT_EQ(Meaning::words("thuý"), Meaning::words("thúy"));
    EXPECT_EQ(Meaning::words("  Xin, chào! "), Meaning::words("xin chào"));
    EXPECT_EQ(Meaning::words("a1-b").size(), 2u);
    using C = Meaning::Check;
    struct Case {
        const char *typed, *target;
        C result;
    };
    // The first flag says that all words match, the second that nothing finished is wrong. The
    // last word counts as unfinished until a separator follows, so "cón" is tolerated and "cón "
    // is not. Case, outer punctuation and tone placement are ignored. Digits are part of words, as
    // the last row shows.
    const Case cases[] = {
        {"", "con mèo", {false, true}},
        {"", "...", {true, true}},
        {"con mè", "con mèo", {false, true}},
        {"con mè ", "con mèo", {false, false}},
        {"con mèo", "Con mèo.", {true, true}},
        {"con mèo con", "con mèo", {false, true}},
        {"con mèo con ", "con mèo", {false, false}},
        {"con ", "con mèo", {false, true}},
        {"cón", "con mèo", {false, true}},
        {"cón ", "con mèo", {false, false}},
        {"Hòa bình", "hoà bình", {true, true}},
        {"con mèo 2", "con mèo 22", {false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + c.target);
        EXPECT_EQ(Meaning::check(c.typed, c.target), c.result);
    }
}
