/*
 * Checks the decisions around a quiz: which rule fits a mastery level, whether to ask at all, how
 * the options of a question are gathered and shuffled, and how an answer changes the saved record.
 * Randomness enters as a plain roll or as a function object, so a test can fix the number or pass
 * a seeded generator. Where the order of options is random, a test repeats the case over many
 * seeds and asserts what has to hold for each of them.
 */
#include "KQTyping/StudyFlowEngine.h"

#include <random>

#include <gtest/gtest.h>

using namespace kqtyping;
namespace SFE = StudyFlowEngine;

namespace {

Seg seg(std::string en, std::optional<std::string> vi) {
    return Seg{std::move(en), std::move(vi), "/" + en + "/"};
}

// The generator sits behind a shared pointer, so copies of the returned function go on drawing
// from one sequence instead of each repeating it from the start.
SFE::RandomSource seeded(std::uint64_t seed) {
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [engine] { return (*engine)(); };
}

// Besides counting, this checks that an option's id equals its position in the final order.
// ShuffleDependsOnTheSource relies on that when it takes the id of the correct option as its
// place.
int correctCount(const QuizQuestion &q) {
    int n = 0;
    for (std::size_t k = 0; k < q.options.size(); ++k) {
        EXPECT_EQ(q.options[k].id, std::int64_t(k));
        n += q.options[k].isCorrect;
    }
    return n;
}

} // namespace

TEST(StudyFlowEngine, RuleChoice) {
    StudyFlowConfig c = StudyFlowConfig::defaultConfig();
    // The first number of a rule is an upper bound on mastery, and the smallest bound that still
    // covers the level wins, whatever the order of the list. Mastery 2 passes over 0 and 1 and
    // takes 4, mastery 5 is above all bounds and gets no rule, and of the two rules for 1 the
    // first listed wins.
    c.combineQuizWithTyping.rules = {{4, {"a"}, 0, "x4"},
                                     {0, {"b"}, 0, "x0"},
                                     {1, {"c"}, 0, "x1-first"},
                                     {1, {"d"}, 0, "x1-second"}};
    struct Case {
        std::int64_t mastery;
        std::optional<std::string> direction;
    };
    for (const Case &k : {Case{1, "x1-first"}, Case{-3, "x0"}, Case{0, "x0"}, Case{2, "x4"},
                          Case{5, std::nullopt}}) {
        SCOPED_TRACE(k.mastery);
        const auto r = SFE::rule(k.mastery, c);
        EXPECT_EQ(r ? std::optional<std::string>(r->quizDirection) : std::nullopt, k.direction);
    }
}

TEST(StudyFlowEngine, ShouldQuizWithTheDefault) {
    const StudyFlowConfig c = StudyFlowConfig::defaultConfig();
    struct Case {
        const char *name, *skill;
        std::int64_t mastery;
        bool enabled, hasVi;
        std::int64_t pool;
        bool retry;
        double roll;
        bool quiz;
    };
    // The roll has to lie strictly below the ratio of the rule: mastery 1 has ratio 0.5, so 0.49
    // asks and 0.5 does not. Mastery 2 falls under the rule that reaches up to 4 and is not asked
    // even on a roll of 0. A NaN roll must count as no quiz, although a new item is otherwise
    // asked on a roll as high as 0.999.
    const Case cases[] = {
        {"new item, high roll", "vocab", 0, true, true, 2, false, 0.999, true},
        {"new item, zero roll", "vocab", 0, true, true, 2, false, 0, true},
        {"mastery 1 below half", "vocab", 1, true, true, 2, false, 0.49, true},
        {"mastery 1 at half", "vocab", 1, true, true, 2, false, 0.5, false},
        {"mastery 2", "vocab", 2, true, true, 2, false, 0, false},
        {"mastery 4", "vocab", 4, true, true, 2, false, 0, false},
        {"mastery 5 has no rule", "vocab", 5, true, true, 2, false, 0, false},
        {"pool too small", "vocab", 0, true, true, 1, false, 0, false},
        {"grammar not eligible", "grammar", 0, true, true, 5, false, 0, false},
        {"switched off", "vocab", 0, false, true, 5, false, 0, false},
        {"no meaning", "vocab", 0, true, false, 5, false, 0, false},
        {"retry", "vocab", 0, true, true, 5, true, 0, false},
        {"NaN roll", "vocab", 0, true, true, 5, false, std::nan(""), false},
        {"skill case differs", "Vocab", 0, true, true, 5, false, 0, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(
            SFE::shouldQuiz(c, k.skill, k.mastery, k.enabled, k.hasVi, k.pool, k.retry, k.roll),
            k.quiz);
    }
    // Empty lists mean that nothing qualifies, not that there is no restriction.
    StudyFlowConfig empty = c;
    empty.combineQuizWithTyping.rules.clear();
    EXPECT_FALSE(SFE::shouldQuiz(empty, "vocab", 0, true, true, 5, false, 0));
    empty = c;
    empty.combineQuizWithTyping.eligibleSkills.clear();
    EXPECT_FALSE(SFE::shouldQuiz(empty, "vocab", 0, true, true, 5, false, 0));
}

TEST(StudyFlowEngine, QuestionSizesAndPools) {
    // The blanks and the line break around the meaning must be gone from targetVi in the question.
    const Seg target{"cat", " con mèo\n", "kæt", {}, "w:cat"};
    // Gives three usable wrong answers out of five entries, because the target itself and "CON
    // MÈO" have the target's meaning.
    const std::vector<Seg> three = {target, seg("dog", "con chó"), seg("pig", "con lợn"),
                                    seg("cow", "con bò"), seg("cat2", "CON MÈO")};
    // Gives one usable wrong answer, since a blank or absent meaning cannot be shown as an option.
    const std::vector<Seg> one = {seg("dog", "con chó"), seg("hen", " "), seg("x", std::nullopt)};
    const std::vector<Seg> five = {seg("a", "một"), seg("b", "hai"), seg("c", "ba"),
                                   seg("d", "bốn"), seg("e", "năm")};
    struct Case {
        const char *name;
        std::vector<Seg> pool;
        std::vector<std::vector<Seg>> fallbacks;
        std::int64_t optionCount, minPool;
        // No value means that no question can be made, as opposed to one with few options.
        std::optional<std::size_t> options;
        std::size_t fromFallback;
    };
    // The target counts towards both numbers. In "fallback fills up" the target and "con chó" take
    // two of the four places, so two more come from the fallback lists, which repeat the same five
    // entries. With a minimum of 3 and no fallback those two meanings are too few. Between the
    // minimum and the option count a shorter question is accepted, as in "one other meaning in
    // all".
    const Case cases[] = {
        {"pool is enough", three, {five}, 4, 2, 4, 0},
        {"fallback fills up", one, {five, five}, 4, 2, 4, 2},
        {"one other meaning in all", one, {{}}, 4, 2, 2, 0},
        {"none at all", {target}, {}, 4, 2, std::nullopt, 0},
        {"minimum not met", one, {}, 4, 3, std::nullopt, 0},
        {"option count 1 behaves as 2", three, {five}, 1, 2, 2, 0},
        {"option count 0 behaves as 2", three, {}, 0, 2, 2, 0},
        {"option count 2", three, {five}, 2, 2, 2, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            const auto q = SFE::makeQuestion(target, k.pool, k.fallbacks, k.optionCount, k.minPool,
                                             "en_to_vi", seeded(seed));
            // Ends the test on a mismatch, as the checks below read both optionals.
            ASSERT_EQ(q.has_value(), k.options.has_value());
            if (!q)
                continue;
            EXPECT_EQ(q->options.size(), *k.options);
            EXPECT_EQ(correctCount(*q), 1);
            EXPECT_EQ(q->targetVi, "con mèo");
            EXPECT_EQ(q->targetRef, "w:cat");
            EXPECT_EQ(q->targetIpa, "kæt");
            EXPECT_EQ(q->direction, "en_to_vi");
            // The English words in five occur in none of the pools, so a wrong option found there
            // must have come from a fallback list.
            std::size_t fromFallback = 0;
            std::set<std::string> meanings;
            for (const QuizOption &o : q->options) {
                meanings.insert(o.vi);
                if (o.isCorrect)
                    EXPECT_EQ(o.en, "cat");
                else
                    fromFallback += std::any_of(five.begin(), five.end(),
                                                [&](const Seg &s) { return s.en == o.en; });
            }
            EXPECT_EQ(meanings.size(), q->options.size());
            EXPECT_EQ(fromFallback, k.fromFallback);
        }
    }
}

TEST(StudyFlowEngine, DuplicateMeaningsCountOnce) {
    const Seg target{"sun", "mặt trời"};
    // The first three entries equal the target once case, runs of white space and composed or
    // decomposed accents are evened out, so offering one would put a second right answer in the
    // question. A full stop still makes a different meaning. Ten options are requested, and the
    // shortage is no failure.
    const std::vector<Seg> pool = {
        seg("a", "MẶT  TRỜI"),  seg("b", "ma\u0323\u0306t tro\u031B\u0300i"),
        seg("c", "mặt\ttrời "), seg("d", "mặt trời."),
        seg("e", "Nắng"),       seg("f", "nắng")};
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const auto q = SFE::makeQuestion(target, pool, {}, 10, 2, "en_to_vi", seeded(seed));
        ASSERT_TRUE(q);
        EXPECT_EQ(q->options.size(), 3u); // target, "mặt trời." and one of the two "nắng"
    }
}

TEST(StudyFlowEngine, ShuffleDependsOnTheSource) {
    const Seg target{"one", "một"};
    std::vector<Seg> pool;
    for (const char *vi : {"hai", "ba", "bốn", "năm", "sáu", "bảy", "tám"})
        pool.push_back(seg(vi, vi));
    auto ask = [&](std::uint64_t seed) {
        return SFE::makeQuestion(target, pool, {}, 4, 2, "en_to_vi", seeded(seed));
    };
    EXPECT_EQ(ask(7), ask(7));
    std::set<std::int64_t> correctPositions;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const auto q = ask(seed);
        for (const QuizOption &o : q->options)
            if (o.isCorrect)
                correctPositions.insert(o.id);
    }
    // The right answer must turn up in all four places over the 40 seeds, so a shuffle that leaves
    // it in one spot fails.
    EXPECT_EQ(correctPositions.size(), 4u);
    // Without a source argument the order cannot be predicted, so the assertions cover what holds
    // for any order.
    const auto system = SFE::makeQuestion(target, pool, {}, 4, 2, "en_to_vi");
    ASSERT_TRUE(system);
    EXPECT_EQ(correctCount(*system), 1);
    // A target with a blank or absent meaning gives no question, however large the pool is.
    EXPECT_FALSE(SFE::makeQuestion(Seg{"x", "  "}, pool, {}, 4, 2, "en_to_vi"));
    EXPECT_FALSE(SFE::makeQuestion(Seg{"x"}, pool, {}, 4, 2, "en_to_vi"));
}

TEST(StudyFlowEngine, QuizOutcome) {
    Stat low;
    low.m = 0;
    low.low = 5.0;
    low.n = 3;
    Stat two;
    two.m = 2;
    struct Case {
        const char *name;
        std::optional<Stat> before;
        std::int64_t prev;
        bool correct;
        std::int64_t cap, m;
        bool hasLow;
    };
    // A right answer moves mastery to one above prev, limited by the cap: 0 becomes 1 with cap 3
    // and stays 0 with cap 0. The cap does not pull down a stored value, so 2 stays 2 with cap 1.
    // A wrong answer clears low at mastery 0 and leaves a record at mastery 2 alone.
    const Case cases[] = {
        {"new item right", std::nullopt, 0, true, 1, 1, false},
        {"right at the cap", two, 1, true, 1, 2, false},
        {"right below a high cap", low, 0, true, 3, 1, true},
        {"right with cap 0", low, 0, true, 0, 0, true},
        {"wrong at mastery 0", low, 0, false, 1, 0, false},
        {"wrong at mastery 2", two, 2, false, 1, 2, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Stat s = SFE::applyQuizOutcome(k.before, k.prev, k.correct, k.cap);
        EXPECT_EQ(s.m, k.m);
        EXPECT_EQ(s.low.has_value(), k.hasLow);
        // The outcome of a quiz must not change n or add to h.
        EXPECT_EQ(s.n, k.before ? k.before->n : 0);
        EXPECT_TRUE(s.h.empty());
    }
    // Comparing whole records also covers the fields that the table does not look at.
    EXPECT_EQ(SFE::applyQuizOutcome(two, 1, true, 1), two);
    EXPECT_EQ(SFE::applyQuizOutcome(two, 2, false, 1), two);
}
