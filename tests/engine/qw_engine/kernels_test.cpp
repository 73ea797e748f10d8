/*
 * Exercises the quiz, self-rating and bilingual typing kernels on their own, with no session
 * around them. Quiz cases build a kernel from an item, a candidate pool, an option count and a
 * seeded generator, then read the options back by reference. Bilingual cases send keys to the
 * typing kernel of the current part and hand each outcome to after(), which moves on to the next
 * part once one is complete. Times are plain numbers passed in by the tests, so no result depends
 * on a clock.
 */
#include "qw/kernels.h"

#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace qw {
namespace {

using test::item;

// Keeps the display order: callers compare it as it is to test shuffling, or sort it when only
// membership matters.
std::vector<std::string> refs(const QuizKernel &q) {
    std::vector<std::string> out;
    for (const auto &o : q.options())
        out.push_back(o.itemRef);
    return out;
}

TEST(QuizKernel, OptionsExcludeUnfitCandidates) {
    const Item apple = item("apple", "apple", "quả táo");
    struct Case {
        const char *name;
        std::vector<Item> pool;
        std::size_t option_count;
        std::vector<std::string> expected; // sorted references of the options
    };
    // In the second case each candidate but "e" clashes in one way: the item's own reference, its
    // English once trimmed, a meaning of nothing but blanks (a no-break space included), or its
    // meaning once trimmed.
    const Case cases[] = {
        {"only the item itself", {apple}, 4, {"apple"}},
        {"unfit candidates never show",
         {apple, item("apple", "other", "khác"), item("b", " apple ", "táo tây"),
          item("c", "pear", " \u00a0"), item("d", "fruit", "  quả táo"), item("e", "dog", "chó")},
         4,
         {"apple", "e"}},
        {"equal trimmed meanings: the smaller reference",
         {item("z", "cat", "mèo"), item("m", "kitty", " mèo "), item("x", "fish", "cá")},
         9,
         {"apple", "m", "x"}},
        {"option count 0 or 1 gives the item alone", {item("e", "dog", "chó")}, 1, {"apple"}},
        {"", {item("e", "dog", "chó")}, 0, {"apple"}},
        {"fewer candidates than options", {item("e", "dog", "chó")}, 4, {"apple", "e"}},
    };
    for (const auto &c : cases) {
        QuizKernel q(apple, c.pool, c.option_count, Rng::for_item(5, "apple#2"));
        // The order depends on the seed, so both sides are compared sorted.
        auto got = refs(q);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected) << c.name;
        // correct() counts from 1, hence the subtraction before indexing.
        EXPECT_EQ(q.options()[q.correct() - 1].itemRef, "apple") << c.name;
        EXPECT_EQ(q.prompt(), "apple");
    }
}

TEST(QuizKernel, FourOfTenAndReproducibleOrder) {
    const Item target = item("w05", "five", "năm");
    std::vector<Item> pool;
    const char *meanings[] = {"một", "hai", "ba",   "bốn",  "năm",     "sáu",
                              "bảy", "tám", "chín", "mười", "mười một"};
    // Builds eleven entries, "w00" to "w10". Entry 5 becomes "w05" with the meaning "năm", the
    // target's own reference and meaning, which leaves ten usable distractors.
    for (int i = 0; i < 11; ++i)
        pool.push_back(item("w" + std::string(i < 10 ? "0" : "") + std::to_string(i),
                            "word" + std::to_string(i), meanings[i]));

    std::set<std::uint32_t> positions;
    std::set<std::vector<std::string>> orders;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        QuizKernel q(target, pool, 4, Rng::for_item(seed ^ 0x5157495a, "w05#3"));
        const auto got = refs(q);
        ASSERT_EQ(got.size(), 4u);
        // The target is also in the pool, so this would give 2 if the pool's copy were drawn as a
        // distractor.
        EXPECT_EQ(std::count(got.begin(), got.end(), "w05"), 1);
        EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), 4u);
        EXPECT_EQ(got,
                  refs(QuizKernel(target, pool, 4, Rng::for_item(seed ^ 0x5157495a, "w05#3"))));
        positions.insert(q.correct());
        orders.insert(got);
    }
    // The item is shuffled in with the distractors, and the distractors vary with the seed.
    EXPECT_EQ(positions, (std::set<std::uint32_t>{1, 2, 3, 4}));
    // Three of ten distractors in any order with the target give 120 * 24 = 2880 possible lists,
    // so 40 seeds should seldom repeat one; 20 leaves ample slack.
    EXPECT_GT(orders.size(), 20u);
}

TEST(QuizKernel, ViewAndChoice) {
    Item a = item("a", "apple", "táo");
    a.ipa = "/ˈæp.əl/";
    const std::vector<Item> pool = {a, item("b", "bear", "gấu"), item("c", "cat", "mèo")};
    QuizKernel q(a, pool, 3, Rng::for_item(1, "a#0"));
    // Any position other than the correct one will do: 2 when the answer is at 1, otherwise 1.
    const std::uint32_t wrong = q.correct() == 1 ? 2 : 1;

    QuizView before = q.view();
    EXPECT_EQ(before.prompt, "apple");
    EXPECT_FALSE(before.chosen);
    ASSERT_EQ(before.options.size(), 3u);
    // Until a choice is made the view holds back the English, the IPA and the correct flag, as
    // each would give the answer away. Option ids are positions counted from 1.
    for (std::uint32_t k = 0; k < 3; ++k) {
        const auto &o = before.options[k];
        EXPECT_EQ(o.id, k + 1);
        EXPECT_EQ(o.vi, q.options()[k].vi);
        EXPECT_EQ(o.en, "");
        EXPECT_FALSE(o.ipa);
        EXPECT_FALSE(o.is_correct);
    }

    // With three options the valid ids are 1 to 3, so 0 and 4 lie just outside. A refused id must
    // not use up the single choice, which is why the wrong answer below is still accepted.
    EXPECT_EQ(q.choose(0), QuizChoice::NotAccepted);
    EXPECT_EQ(q.choose(4), QuizChoice::NotAccepted);
    EXPECT_FALSE(q.answered());
    EXPECT_EQ(q.choose(wrong), QuizChoice::Wrong);
    EXPECT_EQ(q.choose(q.correct()), QuizChoice::NotAccepted); // only one choice
    EXPECT_EQ(q.chosen(), wrong);

    QuizView after = q.view();
    EXPECT_EQ(after.chosen, wrong);
    // After the choice every option is revealed, not just the chosen one. The id leads back to the
    // source item through id - 1.
    for (const auto &o : after.options) {
        const Item &src = q.options()[o.id - 1];
        EXPECT_EQ(o.en, src.en);
        EXPECT_EQ(o.ipa, src.ipa);
        EXPECT_EQ(o.is_correct, o.id == q.correct());
    }

    // Needs a new kernel because q has already spent its choice; the same seed and key give the
    // same options.
    QuizKernel right(a, pool, 3, Rng::for_item(1, "a#0"));
    EXPECT_EQ(right.choose(right.correct()), QuizChoice::Correct);
}

// Ratings run from 1 to 5. Refused values leave the kernel unrated, and the first accepted one is
// final: 4 after 3 is turned down and the rating stays 3.
TEST(SelfRate, ChoiceAndAgreement) {
    SelfRateKernel k;
    EXPECT_FALSE(k.choose(0));
    EXPECT_FALSE(k.choose(6));
    EXPECT_FALSE(k.chosen());
    EXPECT_TRUE(k.choose(3));
    EXPECT_FALSE(k.choose(4));
    EXPECT_EQ(k.rating(), 3);

    struct Case {
        std::uint8_t rating;
        int stage;
        bool agrees;
    };
    // The cases fit a distance of at most one between rating and stage: 3 against stage 2 agrees,
    // 4 against stage 2 does not.
    const Case cases[] = {{4, 2, false}, {3, 2, true}, {1, 2, true}, {0, 2, false},
                          {5, 5, true},  {1, 0, true}, {5, 0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(self_rate_agrees(c.rating, MasteryStage(c.stage)), c.agrees)
            << int(c.rating) << " " << c.stage;
}

TypingPolicy policy(Lang lang, AutoFill fill = AutoFill::BelowFullHint) {
    TypingPolicy p;
    p.lang = lang;
    p.autoFillPunctuation = fill;
    // Telex lets plain ASCII keys produce Vietnamese letters, such as "chaof" for "chào" and "ddi"
    // for "đi".
    if (lang == Lang::Vi)
        p.viMethod = ViMethod::Telex;
    return p;
}

std::string text_of(const std::vector<CharCell> &cells) {
    std::string s;
    for (const auto &c : cells)
        s += c.ch;
    return s;
}

// Types `keys` into the current part, handing every outcome to the kernel.
void type(BilingualKernel &b, std::string_view keys, double &now) {
    for (char c : keys) {
        // Fetched again for every key, because after() may have moved to the next part. A failed
        // assertion leaves only this helper, not the calling test.
        TypingKernel *k = b.current_mut();
        ASSERT_NE(k, nullptr);
        b.after(k->key(std::string(1, c), now += 100));
    }
}

TEST(BilingualKernel, PartsInOrderOneAfterTheOther) {
    Item it = item("hi", "hi", "chào");
    // The mark belongs to the English text, so it is expected on the second part here, where the
    // meaning comes first.
    it.marks = std::vector<LessonMark>{{0, 2}};
    BilingualKernel b(it, BilingualOrder::ViFirst, policy(Lang::En), policy(Lang::Vi),
                      HintLevel(3));
    ASSERT_EQ(b.parts().size(), 2u);
    EXPECT_EQ(b.parts()[0].policy.lang, Lang::Vi);
    EXPECT_EQ(b.parts()[1].segs[0].marks, (std::vector<MarkSpan>{{0, 2}}));
    auto rows = b.rows();
    EXPECT_EQ(text_of(rows[0]), "chào");
    EXPECT_EQ(text_of(rows[1]), "hi");
    EXPECT_EQ(b.current_index(), 0u);

    double now = 0;
    // A wrong key leaves the part where it is.
    b.after(b.current_mut()->key("x", now += 100));
    EXPECT_EQ(b.current_index(), 0u);
    type(b, "chaof", now);
    EXPECT_EQ(b.current_index(), 1u);
    EXPECT_TRUE(b.parts()[0].finished);

    b.set_hint(HintLevel(0));
    EXPECT_EQ(b.parts()[0].hint.value(), 3); // typed parts keep theirs
    EXPECT_EQ(b.parts()[1].hint.value(), 0);

    type(b, "hi", now);
    EXPECT_TRUE(b.done());
    EXPECT_EQ(b.current_mut(), nullptr);

    BilingualKernel en_first(it, BilingualOrder::EnFirst, policy(Lang::En), policy(Lang::Vi),
                             HintLevel(3));
    EXPECT_EQ(text_of(en_first.rows()[0]), "hi");
}

TEST(BilingualKernel, FinishedPartsArePassedOver) {
    const TypingPolicy fill_en = policy(Lang::En, AutoFill::Always);
    const TypingPolicy fill_vi = policy(Lang::Vi, AutoFill::Always);
    struct Case {
        const char *name;
        Item item;
        // Index of the first unfinished part, with the meaning at 0 and the English at 1; 2 means
        // that none is left.
        std::size_t current;
    };
    const Case cases[] = {
        {"empty meaning", item("a", "go", ""), 1},
        {"meaning of punctuation only", item("a", "go", "…!"), 1},
        {"English of punctuation only", item("a", "?!", "đi"), 0},
        {"both done", item("a", "?!", ""), 2},
    };
    // With AutoFill::Always a part that is empty or all punctuation has nothing to type and is
    // finished at construction. A finished English part does not move the index while the meaning
    // before it is still open.
    for (const auto &c : cases) {
        BilingualKernel b(c.item, BilingualOrder::ViFirst, fill_en, fill_vi, HintLevel(0));
        EXPECT_EQ(b.current_index(), c.current) << c.name;
        EXPECT_EQ(b.done(), c.current == 2) << c.name;
    }
}

TEST(BilingualKernel, SkipMarksTheRestSkipped) {
    BilingualKernel b(item("a", "go", "đi"), BilingualOrder::ViFirst, policy(Lang::En),
                      policy(Lang::Vi), HintLevel(3));
    double now = 0;
    type(b, "ddi", now);
    ASSERT_EQ(b.current_index(), 1u);
    // One key of "go" leaves the second part half typed, and skip() must still mark it skipped
    // while the completed first part stays unmarked.
    type(b, "g", now);
    b.skip();
    EXPECT_TRUE(b.done());
    EXPECT_FALSE(b.parts()[0].segs[0].skipped);
    EXPECT_TRUE(b.parts()[1].segs[0].skipped);

    BilingualKernel untouched(item("a", "go", "đi"), BilingualOrder::EnFirst, policy(Lang::En),
                              policy(Lang::Vi), HintLevel(3));
    untouched.skip();
    EXPECT_TRUE(untouched.parts()[0].segs[0].skipped);
    EXPECT_TRUE(untouched.parts()[1].segs[0].skipped);
}

} // namespace
} // namespace qw
