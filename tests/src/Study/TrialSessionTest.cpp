// The try-out's session: six idioms typed to the end on a real engine session, the whole text
// shown, the same start every time, and Esc asking to leave.
#include "Study/TrialSession.h"

#include <gtest/gtest.h>

#include "Study/CoreBridge.h"
#include "support/ManualTimers.h"
#include "support/ScriptedLearner.h"

namespace {

namespace TrialSession = study::TrialSession;

// The callbacks given to a store capture the fixture and read its clock and exit count, so the
// fixture has to outlive the stores it makes.
struct TrialSessionTest : ::testing::Test {
    testsupport::ManualTimers timers;
    double nowMs = 1'700'000'000'000.0;
    int exits = 0;

    std::shared_ptr<study::StudyStore> make() {
        return TrialSession::make("device-1", [this] { ++exits; },
                                  {[this] { return nowMs; }, timers.scheduler()});
    }
};

TEST_F(TrialSessionTest, TheLessonIsTheSixIdiomsOfOnePassage) {
    const kqtyping::Lesson &lesson = TrialSession::lesson();
    EXPECT_EQ(lesson.key, "trial");
    EXPECT_EQ(lesson.kind, kqtyping::Lesson::Kind::passage);
    ASSERT_EQ(lesson.paras.size(), 1u);
    ASSERT_EQ(lesson.paras[0].size(), 6u);
    EXPECT_EQ(lesson.paras[0][0].en, "the early bird catches the worm");
    EXPECT_EQ(lesson.paras[0][5].vi, "nghĩ trước khi làm");
    for (const kqtyping::Seg &seg : lesson.paras[0]) {
        // Plain text pairs without a ref, which is why the order below names them by lesson key
        // and position, from "trial#0" to "trial#5".
        EXPECT_FALSE(seg.ref || seg.ipa || seg.marks || seg.q || seg.sp);
        EXPECT_TRUE(seg.vi);
    }
    const auto doc = study::CoreBridge::lessonJSON(lesson, "vocab", {});
    EXPECT_EQ(doc.order, (std::vector<std::string>{"trial#0", "trial#1", "trial#2", "trial#3",
                                                   "trial#4", "trial#5"}));
}

TEST_F(TrialSessionTest, TypedToTheEndWithTheWholeTextShown) {
    auto store = make();
    ASSERT_TRUE(store);
    bool sawTyping = false;
    // The limit makes a session that never finishes fail the check below instead of looping for
    // good.
    for (int i = 0; i < 3000 && !store->finished(); ++i) {
        // Cursor 0 with cells present means a typing step that has not been started, before any
        // typed letter could replace a hidden one.
        if (store->isTypingStep() && store->typing().cursor == 0 &&
            !store->typing().cells.empty()) {
            sawTyping = true;
            // Hint level 3: no hidden cell at the start of any typing step.
            for (const qwcore::CharCell &cell : store->typing().cells)
                EXPECT_NE(cell.ch, "_");
        }
        // The next input is worked out from what the store shows, as a learner would do it. The
        // clock and the timers are moved separately: one times the typing, the other releases
        // scheduled effects.
        store->send(testsupport::nextInput(store->phase(), store->typing()));
        nowMs += 120;
        timers.advance(200);
    }
    // Without a typing step the search for hidden cells would have checked nothing.
    EXPECT_TRUE(sawTyping);
    EXPECT_TRUE(store->finished());
    EXPECT_GT(store->metrics().keys, 100);
    EXPECT_GT(store->metrics().wpm, 0);
    // The scripted learner is expected to make no mistakes, so anything below 100 means a right
    // key was counted as wrong.
    EXPECT_EQ(store->metrics().acc, 100);
    // Reaching the end is not leaving: the exit action runs only when it is asked for.
    EXPECT_EQ(exits, 0);
}

TEST_F(TrialSessionTest, EveryTryOutStartsFromTheSameState) {
    auto first = make();
    nowMs += 86'400'000.0 * 3; // another day: the seed does not follow the day
    auto second = make();
    ASSERT_TRUE(first && second);
    // Phase, typing and display are compared together, so a different first item, step or hint
    // would show up.
    EXPECT_EQ(first->phase(), second->phase());
    EXPECT_EQ(first->typing(), second->typing());
    EXPECT_EQ(first->display(), second->display());
}

TEST_F(TrialSessionTest, EscAsksToLeaveThroughTheExitAction) {
    auto store = make();
    ASSERT_TRUE(store);
    // One input first, so that the exit comes in a session already under way.
    store->send(qwcore::InputEvent::character("t"));
    store->shortcut({qwcore::ShortcutCmd::Type::exit, 0});
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(store->effects()->exited());
    // Leaving also clears scheduled effects, so nothing is left to play after the exit.
    EXPECT_EQ(store->effects()->pendingTaskCount(), 0u);
}

} // namespace
