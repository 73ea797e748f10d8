/*
 * Checks how StudyPlanCompiler turns a configuration snapshot, a skill, a mastery stage and a pool
 * size into an ordered list of steps. Expectations are written as compact rows, which planned()
 * and plan() expand into PlannedStep values for whole-list comparison. Some tests use the built-in
 * configuration, with or without changed learner switches; others replace its pipelines and
 * conflict rules to isolate one rule. The steps a session inserts after mistakes are checked as
 * well.
 */
#include "qw/planner.h"
#include "qw/rng.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qw {
namespace {

using K = StepKind;

// A step as a compact expectation.
struct S {
    K kind;
    const char *policy; // nullptr: none
    int hint;
    int round;
    bool show, done;
    QuizOnWrong on_wrong = QuizOnWrong::None;
};

// Leaves the policy unset for a null pointer and does not touch the inserted flag, so tests for
// inserted steps set that themselves.
PlannedStep planned(const S &s) {
    PlannedStep p;
    p.kind = s.kind;
    if (s.policy)
        p.policy = s.policy;
    p.hint = HintLevel(s.hint);
    p.round = static_cast<std::uint8_t>(s.round);
    p.reads_on_show = s.show;
    p.reads_on_done = s.done;
    p.on_wrong = s.on_wrong;
    return p;
}

std::vector<PlannedStep> plan(std::vector<S> steps) {
    std::vector<PlannedStep> out;
    for (const auto &s : steps)
        out.push_back(planned(s));
    return out;
}

std::shared_ptr<const SessionConfigSnapshot> snapshot(StudyConfigV2 config,
                                                      std::map<std::string, bool> prefs = {}) {
    return std::make_shared<SessionConfigSnapshot>(std::move(config), std::move(prefs),
                                                   ConfigSource::Bundled);
}

// Returns a reference into the bundled snapshot; the helpers below copy the configuration before
// changing it or passing it on.
const StudyConfigV2 &builtin() {
    return SessionConfigSnapshot::bundled()->config();
}

// The built-in configuration with other learner switches.
std::shared_ptr<const SessionConfigSnapshot> builtin_with(std::map<std::string, bool> changes) {
    // Works on a copy, so switches not named in the changes keep their built-in values.
    auto prefs = SessionConfigSnapshot::bundled()->prefs();
    for (const auto &[k, v] : changes)
        prefs[k] = v;
    return snapshot(builtin(), prefs);
}

const auto quiz_retype = QuizOnWrong::InsertRetypeEn;

TEST(Planner, PlanningStage) {
    const int expected[] = {1, 1, 2, 3, 4, 5};
    for (int s = 0; s <= 5; ++s)
        EXPECT_EQ(planning_stage(MasteryStage(s)).value(), expected[s]);
    // Stages above 5 end up at 5, so a pipeline row that ends at 5 still covers them.
    EXPECT_EQ(planning_stage(MasteryStage(7)).value(), 5);
}

TEST(Planner, BuiltinVocabularyPlans) {
    StudyPlanCompiler c(SessionConfigSnapshot::bundled(), 7);
    const auto stage1 = plan({{K::TypeEn, "en_default", 3, 0, true, true},
                              {K::TypeEn, "en_default", 3, 1, false, true},
                              {K::TypeVi, "vi_default", 3, 0, false, false}});
    // A new item plans like stage 1; the quiz needs a pool of at least two.
    EXPECT_EQ(c.compile("apple", "vocab", MasteryStage(0), 1), stage1);
    auto with_quiz = stage1;
    // The quiz comes last and asks for a retype after a wrong answer. Pool sizes 0 and 1 drop only
    // this step; the typing steps stay as they are.
    with_quiz.push_back(planned({K::Quiz, nullptr, 0, 0, false, false, quiz_retype}));
    EXPECT_EQ(c.compile("apple", "vocab", MasteryStage(0), 2), with_quiz);
    EXPECT_EQ(c.compile("apple", "vocab", MasteryStage(1), 2), with_quiz);
    EXPECT_EQ(c.compile("apple", "vocab", MasteryStage(1), 0), stage1);

    // From stage 4 a single English round without a hint remains. It is still read aloud when done
    // at stage 4, and is silent at stage 5.
    EXPECT_EQ(c.compile("apple", "vocab", MasteryStage(4), 9),
              plan({{K::TypeEn, "en_default", 0, 0, false, true}}));
    EXPECT_EQ(c.compile("apple", "vocab", MasteryStage(5), 9),
              plan({{K::TypeEn, "en_default", 0, 0, false, false}}));
    // Any other skill falls back to the "*" pipeline.
    EXPECT_EQ(c.compile("apple", "speaking", MasteryStage(5), 9),
              c.compile("apple", "vocab", MasteryStage(5), 9));
    // This skill has a pipeline of its own, which is used instead of the "*" one.
    EXPECT_EQ(c.compile("t1", "listening", MasteryStage(4), 0),
              plan({{K::Listen, nullptr, 0, 0, false, false},
                    {K::TypeEn, "passage_default", 0, 0, false, false}}));
}

TEST(Planner, LearnerSwitches) {
    struct Case {
        std::map<std::string, bool> prefs;
        std::vector<S> steps; // stage 1, pool 2
    };
    // In the first case the two reading switches together clear both reading flags, and the other
    // two remove the quiz and meaning steps. In the second, self_rate adds a step at the end that
    // the built-in switches leave out.
    const Case cases[] = {
        {{{"read_word", false}, {"auto_play", false}, {"quiz", false}, {"type_meaning", false}},
         {{K::TypeEn, "en_default", 3, 0, false, false},
          {K::TypeEn, "en_default", 3, 1, false, false}}},
        {{{"type_meaning", false}, {"self_rate", true}},
         {{K::TypeEn, "en_default", 3, 0, true, true},
          {K::TypeEn, "en_default", 3, 1, false, true},
          {K::Quiz, nullptr, 0, 0, false, false, quiz_retype},
          {K::SelfRate, nullptr, 0, 0, false, false}}},
    };
    for (const auto &c : cases) {
        StudyPlanCompiler compiler(builtin_with(c.prefs), 1);
        EXPECT_EQ(compiler.compile("x", "vocab", MasteryStage(1), 2), plan(c.steps));
    }
    // Switches missing from the resolved map count as on.
    StudyPlanCompiler bare(snapshot(builtin(), {}), 1);
    // The map is empty, so self_rate counts as on and the rating step closes the plan.
    EXPECT_EQ(bare.compile("x", "vocab", MasteryStage(3), 2).back().kind, K::SelfRate);
}

// A configuration whose only pipeline serves "t" with the given rows.
StudyConfigV2 custom(std::vector<PipelineRow> rows, std::vector<ConflictRule> rules = {},
                     std::vector<std::string> skills = {"t"}) {
    // Starts from the built-in configuration to keep its display rules. Its pipelines are replaced
    // outright, so no "*" fallback remains unless a test asks for one.
    StudyConfigV2 c = builtin();
    c.pipelines = {Pipeline{"p", std::move(skills), BilingualOrder::ViFirst, std::move(rows)}};
    c.conflictRules = std::move(rules);
    return c;
}

// An absent hint leaves the choice to the display rule of the stage, whereas an explicit 0 is a
// real value that a min-hint rule can raise.
StepSpec spec_of(K kind, std::optional<std::uint8_t> hint = {}, std::uint8_t rounds = 1) {
    StepSpec s;
    s.kind = kind;
    s.hint = hint;
    s.rounds = rounds;
    return s;
}

TEST(Planner, ConflictRulesAndStepRules) {
    using R = ConflictRuleKind;
    // The leading pair is the inclusive stage range a row serves: 1 to 3, then 4 to 5.
    const std::vector<PipelineRow> rows = {
        {{1, 3}, {spec_of(K::TypeEn, 0, 0), spec_of(K::TypeBilingual), spec_of(K::Quiz)}},
        {{4, 5}, {spec_of(K::TypeBilingual, 2), spec_of(K::Quiz), spec_of(K::TypeVi)}},
    };
    StudyPlanCompiler c(snapshot(custom(rows, {{R::MinHintForStage, 1, 1},
                                               {R::MinHintForStage, 1, 2},
                                               {R::MinHintForStage, 2, 3},
                                               {R::QuizOffFromStage, 5, 0},
                                               {R::QuizOffFromStage, 4, 0},
                                               {R::BilingualOffFromStage, 5, 0}})),
                        3);
    // Stage 1: the larger min-hint rule raises hint 0; rounds 0 is one round; the bilingual
    // step keeps its kind and has no policy of its own; the quiz is kept (no ratio).
    EXPECT_EQ(c.compile("i", "t", MasteryStage(1), 2),
              plan({{K::TypeEn, "en_default", 2, 0, false, false},
                    {K::TypeBilingual, nullptr, 3, 0, false, false},
                    {K::Quiz, nullptr, 0, 0, false, false}}));
    // A min-hint rule holds for its exact stage: stage 3 is not covered by the rule for stage 2,
    // and stage 0 gets 0 even though it plans like stage 1.
    EXPECT_EQ(c.min_hint(MasteryStage(1)).value(), 2);
    EXPECT_EQ(c.min_hint(MasteryStage(0)).value(), 0);
    EXPECT_EQ(c.min_hint(MasteryStage(3)).value(), 0);
    // Quiz off from stage 4 (the smaller of two rules); bilingual off from 5 makes the
    // bilingual step an English one with policy "en_default".
    EXPECT_EQ(c.compile("i", "t", MasteryStage(4), 9),
              plan({{K::TypeBilingual, nullptr, 2, 0, false, false},
                    {K::TypeVi, nullptr, 0, 0, false, false}}));
    // The converted step keeps the written hint of 2. An English step without a policy receives
    // the default one, while a Vietnamese step without a policy stays without.
    EXPECT_EQ(c.compile("i", "t", MasteryStage(5), 9),
              plan({{K::TypeEn, "en_default", 2, 0, false, false},
                    {K::TypeVi, nullptr, 0, 0, false, false}}));
    // No pipeline for the skill, and no "*": nothing to plan.
    EXPECT_TRUE(c.compile("i", "vocab", MasteryStage(1), 9).empty());

    // A row gap plans nothing; without a display rule the default hint is 3.
    StudyConfigV2 gap = custom({{{2, 2}, {spec_of(K::TypeEn)}}}, {}, {"*"});
    // The built-in hint for stage 2 is 2, so the 3 expected below can only come from the default.
    gap.displayByMastery.erase("2");
    StudyPlanCompiler g(snapshot(gap), 0);
    EXPECT_TRUE(g.compile("i", "any", MasteryStage(1), 0).empty());
    EXPECT_EQ(g.compile("i", "any", MasteryStage(2), 0),
              plan({{K::TypeEn, "en_default", 3, 0, false, false}}));
    EXPECT_EQ(g.wrong_clear_step(MasteryStage(2)).hint.value(), 3);
}

TEST(Planner, QuizRatioDrawIsPerSeedAndItem) {
    StepSpec quiz = spec_of(K::Quiz);
    quiz.ratio = 0.5;
    auto config = snapshot(custom({{{1, 5}, {quiz, quiz}}}));
    int kept = 0;
    for (int i = 0; i < 64; ++i) {
        const std::string ref = "item-" + std::to_string(i);
        // Two separate compilers with equal seeds must agree, which shows that the draw depends on
        // seed and item and not on an earlier compile.
        StudyPlanCompiler a(config, 99), b(config, 99);
        const auto steps = a.compile(ref, "t", MasteryStage(2), 5);
        EXPECT_EQ(steps, b.compile(ref, "t", MasteryStage(2), 5)) << ref;
        // Each quiz step takes the next draw of the item's own generator.
        Rng rng = Rng::for_item(99, ref);
        // Repeats the draws by hand: a quiz step is kept when its number is below the ratio, so an
        // item can end up with 0, 1 or 2 steps.
        std::size_t expected = 0;
        expected += rng.next_f64() < 0.5;
        expected += rng.next_f64() < 0.5;
        EXPECT_EQ(steps.size(), expected) << ref;
        kept += static_cast<int>(steps.size());
    }
    // 64 items with two draws each make 128 draws, of which about 64 should be kept at ratio 0.5.
    // The bounds lie more than five standard deviations away, and the fixed seed makes the count
    // repeatable.
    EXPECT_GT(kept, 32);
    EXPECT_LT(kept, 96);

    // Draws lie in [0, 1) and so are never below 0: ratio 0 removes the quiz for every seed.
    quiz.ratio = 0.0;
    StudyPlanCompiler never(snapshot(custom({{{1, 5}, {quiz}}})), 1);
    EXPECT_TRUE(never.compile("a", "t", MasteryStage(1), 5).empty());
}

TEST(Planner, InsertedSteps) {
    StudyPlanCompiler c(SessionConfigSnapshot::bundled(), 0);
    PlannedStep clear = planned({K::TypeEn, "en_default", 3, 0, true, false});
    clear.inserted = true;
    EXPECT_EQ(c.wrong_clear_step(MasteryStage(0)), clear);
    // Only the hint follows the stage: 3 at stage 0, as for stage 1, and 0 at stage 4.
    clear.hint = HintLevel(0);
    EXPECT_EQ(c.wrong_clear_step(MasteryStage(4)), clear);
    // This step takes no stage, so its hint is fixed at 3, and it has a typing policy of its own.
    PlannedStep r1 = planned({K::TypeEn, "en_r1_correction", 3, 0, true, false});
    r1.inserted = true;
    EXPECT_EQ(c.r1_step(), r1);

    // With read_word off neither inserted step is read on show, but the hint still follows the
    // stage.
    StudyPlanCompiler quiet(builtin_with({{"read_word", false}}), 0);
    EXPECT_FALSE(quiet.r1_step().reads_on_show);
    EXPECT_FALSE(quiet.wrong_clear_step(MasteryStage(2)).reads_on_show);
    EXPECT_EQ(quiet.wrong_clear_step(MasteryStage(2)).hint.value(), 2);
}

} // namespace
} // namespace qw
