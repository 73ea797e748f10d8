/*
 * Checks how AppCoordinator moves between screens and panes, and how hints, step tables and other
 * preferences change on the way. Routes, review requests and batches of new items end in a screen
 * plus some state that the lesson is later built from, so tests look at both. Items become due
 * when a test writes their memory records through update(), with times set against the fixture's
 * now. Signals are counted where a change must notify its observers an exact number of times.
 */
#include "CoordinatorFixture.h"

#include "App/StudyHost/StudyHost.h"

#include <limits>

using apptypes::ReviewFocus;
using apptypes::Skill;
using coordinatortest::CoordinatorFixture;

namespace {

using Navigation = CoordinatorFixture;

TEST_F(Navigation, RoutesMoveTheScreenAndPane) {
    auto app = make();
    // A route of the form skill:unit opens that unit; the name of a skill alone shows its pane on
    // the main screen.
    app->go("vocab:U03-v-u1");
    EXPECT_EQ(app->screen(), app::Screen::typing("U03-v-u1", Skill::vocab));
    app->go("grammar");
    EXPECT_EQ(app->screen(), app::Screen::main());
    EXPECT_EQ(app->section(), (app::Pane{app::Pane::Kind::skill, Skill::grammar}));
    // Garden and stats share one pane and differ only in the tab they select.
    app->go("garden");
    EXPECT_EQ(app->statsTab(), app::StatsTab::garden);
    EXPECT_EQ(app->section().kind, app::Pane::Kind::stats);
    app->go("stats");
    EXPECT_EQ(app->statsTab(), app::StatsTab::overview);
    app->go("welcome");
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    // An unknown route still leaves the welcome screen and ends on the main one.
    app->go("nonsense");
    EXPECT_EQ(app->screen(), app::Screen::main());
    EXPECT_EQ(app->section().kind, app::Pane::Kind::stats);

    // Nothing due and nothing to review: the learner is asked about an all-items vocab review.
    app->go("review:speaking");
    EXPECT_EQ(app->reviewRequest(), (app::ReviewRequest{Skill::vocab, ReviewFocus::all}));
    // Grammar opens its review directly, even with nothing due, and this also drops the pending
    // question.
    app->go("review:grammar");
    EXPECT_FALSE(app->reviewRequest());
    EXPECT_EQ(app->screen(), app::Screen::typing("review", Skill::grammar));
    EXPECT_EQ(app->activeReview(),
              (apptypes::ReviewConfig{Skill::grammar, ReviewFocus::due, 20, -1}));
}

// A route that reads the learner's state, given while that state still loads (as the launch
// argument is), waits for it; a pane is shown at once.
TEST_F(Navigation, ARouteGivenWhileTheStateLoadsWaitsForIt) {
    std::string due;
    {
        auto first = make();
        // Ends with the last vocab item; which one it is does not matter, as long as there is one.
        for (const auto &[r, item] : first->items())
            if (first->skillOf(r) == Skill::vocab)
                due = r;
        ASSERT_FALSE(due.empty());
        first->update([&](apptypes::SaveData &s) {
            // Makes the next start begin on the main screen instead of the welcome screen, which
            // the "before" column relies on.
            s.onboarded = true;
            s.progress.memory[due].n = 2;
            s.progress.memory[due].m = 1;
            s.progress.memory[due].nextAt = now - 1;
        });
        // The coordinators below load this state from disk, so it has to be written before the
        // first one goes.
        ASSERT_TRUE(first->flush());
    }
    const struct {
        const char *route;
        app::Screen before;
        app::Screen after;
    } cases[] = {
        {"review", app::Screen::main(), app::Screen::typing("review", Skill::vocab)},
        {"vocab:U03-v-u1", app::Screen::main(), app::Screen::typing("U03-v-u1", Skill::vocab)},
        {"stats", app::Screen::main(), app::Screen::main()},
        {"welcome", app::Screen::welcome(), app::Screen::welcome()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.route);
        app::AppCoordinator::Options o = options();
        // Lets create() return before the state is loaded, so that go() can come first.
        o.loadLater = true;
        auto app = app::AppCoordinator::create(std::move(o));
        app->go(c.route);
        // Loading may already have finished, in which case the route has been followed and the
        // earlier screen can no longer be seen.
        if (!app->loaded()) {
            EXPECT_EQ(app->screen(), c.before);
        }
        app->waitUntilLoaded();
        EXPECT_EQ(app->screen(), c.after);
        // The review found the stored due item: nothing is asked.
        EXPECT_FALSE(app->reviewRequest());
    }
}

TEST_F(Navigation, TheDueReviewComesFirst) {
    auto app = make();
    std::string ref;
    for (const auto &[r, item] : app->items())
        if (app->skillOf(r) == Skill::vocab)
            ref = r;
    ASSERT_FALSE(ref.empty());
    app->update([&](apptypes::SaveData &s) {
        // With adaptive hints off, the stored vocab hint of 2 is used, and the review started
        // below carries it as its hintMode.
        s.prefs.adaptiveHint = false;
        s.prefs.hints["vocab"] = 2;
        s.progress.memory[ref].n = 2;
        s.progress.memory[ref].m = 1;
        s.progress.memory[ref].nextAt = now - 1;
    });
    // With neither skill nor focus given, the coordinator chooses both: the one due item leads to
    // a due review of vocab.
    app->askReview(std::nullopt, std::nullopt);
    EXPECT_EQ(app->reviewRequest(), (app::ReviewRequest{Skill::vocab, ReviewFocus::due}));
    app->startNext();
    EXPECT_FALSE(app->reviewRequest());
    EXPECT_EQ(app->screen(), app::Screen::typing("review", Skill::vocab));
    EXPECT_EQ(app->activeReview().hintMode, 2);
}

TEST_F(Navigation, ABatchOfNewItems) {
    auto app = make();
    const auto unseen = app->unseenRefs("U03-v-u1", Skill::vocab);
    // More than five are needed, so that a batch of the first five is really smaller than the
    // unit.
    ASSERT_GT(unseen.size(), 5u);
    app->openLearnNew(Skill::vocab, std::string("U03-v-u1"));
    EXPECT_EQ(app->activeNewBatchUnit(), "U03-v-u1");
    EXPECT_EQ(app->activeNewBatchSkill(), Skill::vocab);
    EXPECT_EQ(app->activeNewBatchRefs(),
              (std::set<std::string>(unseen.begin(), unseen.begin() + 5)));
    EXPECT_EQ(app->screen(), app::Screen::typing("U03-v-u1", Skill::vocab));
    const auto lesson = app->lesson("U03-v-u1", Skill::vocab, {}, {}, true);
    ASSERT_TRUE(lesson);
    EXPECT_EQ(lesson->paras.size(), 5u);

    // A locked preferred unit is passed over for the proposed one.
    app->openLearnNew(Skill::vocab, std::string("L99-u2"));
    const auto target = app->nextLearnNewTarget(Skill::vocab);
    ASSERT_TRUE(target);
    EXPECT_EQ(app->activeNewBatchUnit().value_or(target->unitID), target->unitID);
    EXPECT_FALSE(app->lockedUnit());
}

TEST_F(Navigation, DifficultyAndTheRunningLessonsHint) {
    auto app = make();
    // A number too high is cut to 5, and choosing a number turns adaptive hints off.
    app->setDifficultyMode(9, Skill::vocab);
    EXPECT_EQ(app->hint(Skill::vocab), 5);
    EXPECT_FALSE(app->save().prefs.adaptiveHint);
    app->setDifficultyMode(2, Skill::vocab);
    // -1 turns adaptive hints on again and leaves the number chosen last, 2, as it is.
    app->setDifficultyMode(-1, Skill::vocab);
    EXPECT_EQ(app->hint(Skill::vocab), 2);
    EXPECT_TRUE(app->save().prefs.adaptiveHint);

    app->setHint(3); // no lesson: nothing
    app->open("U03-v-u1", Skill::vocab);
    auto host = app->openStudy("U03-v-u1", Skill::vocab);
    ASSERT_TRUE(host);
    // The running lesson has a narrower range than the difficulty: 7 becomes 3, and -2 becomes 0.
    app->setHint(7);
    EXPECT_EQ(host->store().display().hint, 3);
    app->setHint(-2);
    EXPECT_EQ(host->store().display().hint, 0);
    // Away from the typing screen the hint no longer reaches the lesson, although the test still
    // holds its host.
    app->setScreen(app::Screen::main());
    app->setHint(2);
    EXPECT_EQ(host->store().display().hint, 0);
}

TEST_F(Navigation, AOneItemReview) {
    auto app = make();
    std::string known;
    for (const auto &[r, item] : app->items())
        if (r.starts_with("u03:v:"))
            known = r;
    ASSERT_FALSE(known.empty());
    // This reference is not among the items, so the call changes nothing.
    app->openSingleReview("w:apple");
    EXPECT_FALSE(app->singleReviewRef());
    app->openSingleReview(known);
    EXPECT_EQ(app->singleReviewRef(), known);
    // The focus is all, not due, so an item can be reviewed before its time; the limit of 1 keeps
    // the review to that item.
    EXPECT_EQ(app->activeReview(), (apptypes::ReviewConfig{Skill::vocab, ReviewFocus::all, 1, -1}));
    EXPECT_EQ(app->screen(), app::Screen::typing("review", Skill::vocab));
}

TEST_F(Navigation, FinishingOnboarding) {
    auto app = make();
    app->finishOnboarding("A2", false);
    EXPECT_TRUE(app->save().onboarded);
    EXPECT_EQ(app->save().progress.startLevel, "A2");
    EXPECT_EQ(app->screen(), app::Screen::main());
    EXPECT_EQ(app->funnel().queue().back().event, "onboarding_complete");

    // The second argument sends the learner straight into the first proposed vocab unit instead of
    // the main screen.
    app->finishOnboarding("A2", true);
    const auto target = app->nextLearnNewTarget(Skill::vocab);
    ASSERT_TRUE(target);
    EXPECT_EQ(app->screen(), app::Screen::typing(target->unitID, Skill::vocab));
}

TEST_F(Navigation, PreferenceChanges) {
    auto app = make();
    int writes = 0;
    // Counts the changes to the saved state, which shows that a reset with nothing to undo saves
    // nothing.
    QObject::connect(app.get(), &app::AppCoordinator::saveChanged, [&] { ++writes; });

    app->resetStepTable("grammar"); // nothing stored: nothing written
    EXPECT_EQ(writes, 0);
    const bool sayShow = app->save().prefs.sayShow;
    app->toggleSayShow();
    app->toggleSayShow();
    EXPECT_EQ(app->save().prefs.sayShow, sayShow);
    EXPECT_EQ(writes, 2);

    // Clears the flag so that the next calls show which of them set it: a display reset does not,
    // while a baseline reset does.
    app->update([](apptypes::SaveData &s) { s.dirty = false; });
    app->resetDisplay();
    EXPECT_FALSE(app->save().dirty);
    app->resetBaseline();
    EXPECT_TRUE(app->save().dirty);
    EXPECT_EQ(app->save().progress.baselineCpm, 180.0);

    auto rows = masteryv2::LessonStepRow::defaultTable("grammar");
    rows[0].reps = 3;
    app->saveStepTable(rows, "grammar");
    EXPECT_EQ(app->stepRow(Skill::grammar, 0), rows[0]);
    app->resetStepTable("grammar");
    EXPECT_EQ(app->stepTable("grammar"), masteryv2::LessonStepRow::defaultTable("grammar"));

    // Starts from an empty list of levels. Changing one level must fill in the others, giving four
    // entries and not one.
    app->update([](apptypes::SaveData &s) { s.prefs.hintLevelsV2.clear(); });
    auto one = app->hintConfig(1);
    one.showWordLength = !one.showWordLength;
    app->updateHintLevelConfig(one);
    ASSERT_EQ(app->save().prefs.hintLevelsV2.size(), 4u);
    EXPECT_EQ(app->hintConfig(1), one);
    app->resetHintLevels();
    EXPECT_EQ(app->save().prefs.hintLevelsV2, masteryv2::HintLevelConfig::defaults());

    // A segment without a reference gets glosses from its English words.
    kqtyping::Seg seg;
    seg.en = "two words";
    EXPECT_EQ(app->wordGlosses(seg).size(), 2u);
}

} // namespace

namespace {

TEST_F(Navigation, TheEffectiveScaleNotifiesOnlyWhenItsNumberChanges) {
    auto app = make();
    EXPECT_EQ(app->effectiveScale(), 1.0);
    int notes = 0;
    QObject::connect(app.get(), &app::AppCoordinator::effectiveScaleChanged, [&] { ++notes; });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double scale;
        // The running total of signals after the step, not the count for that step.
        int notesAfter;
    } steps[] = {{1.0, 0}, {1.25, 1}, {1.25, 1}, {0.85, 2}, {nan, 3}, {nan, 4}, {0.85, 5}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.scale);
        app->setEffectiveScale(step.scale);
        EXPECT_EQ(notes, step.notesAfter);
    }
}

} // namespace
