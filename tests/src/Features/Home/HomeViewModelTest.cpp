/*
 * Checks buildHomeViewModel, which turns a HomeInputs value into the texts, chips and numbers that
 * home shows, without any widget. A test fills in the inputs it needs, leaves the others at their
 * defaults and compares the card concerned. The result is a separate value that does not follow
 * its inputs, so the function is called again after a change. The helpers dueChipReview and
 * unitCounts are also called directly.
 */
#include <gtest/gtest.h>

#include "Features/Home/HomeViewModel.h"
#include "KQContent/Catalog.h"

namespace {

using apptypes::ReviewConfig;
using apptypes::ReviewFocus;
using apptypes::Skill;
using home::buildHomeViewModel;
using home::HomeInputs;
using home::LearnNewCard;
using home::LearnNewOffer;

// Makes an offer whose unit title is derived from the id, so R1 becomes "Unit R1". The numbers are
// items seen, items in total and the size of the proposed batch.
LearnNewOffer offer(Skill skill, const std::string &unit, int seen, int total, int batch) {
    return {skill, unit, "Unit " + unit, seen, total, batch};
}

TEST(HomeLearnNewCard, TargetAndItsFallbacks) {
    struct Case {
        const char *name;
        Skill last;
        std::map<Skill, LearnNewOffer> offers;
        bool hasCatalog;
        LearnNewCard::Kind kind;
        std::optional<Skill> target;
    };
    const auto reading = offer(Skill::reading, "R1", 2, 9, 3);
    const auto grammar = offer(Skill::grammar, "G1", 0, 10, 5);
    const auto writing = offer(Skill::writing, "W1", 1, 4, 3);
    // The last skill's offer wins, then the first one in reviewable order. With no offers,
    // hasCatalog alone separates allSeen from noContent. The offers sit in a map, so the order in
    // which a case writes them has no effect.
    const Case cases[] = {
        {"the last skill when it has a target",
         Skill::reading,
         {{Skill::reading, reading}, {Skill::grammar, grammar}},
         true,
         LearnNewCard::Kind::offer,
         Skill::reading},
        {"speaking is not reviewable: the first reviewable skill with a target",
         Skill::speaking,
         {{Skill::writing, writing}, {Skill::grammar, grammar}},
         true,
         LearnNewCard::Kind::offer,
         Skill::grammar},
        {"the last skill without a target",
         Skill::reading,
         {{Skill::writing, writing}},
         true,
         LearnNewCard::Kind::offer,
         Skill::writing},
        {"nothing left with a catalog",
         Skill::vocab,
         {},
         true,
         LearnNewCard::Kind::allSeen,
         std::nullopt},
        {"nothing left without a catalog",
         Skill::vocab,
         {},
         false,
         LearnNewCard::Kind::noContent,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomeInputs in;
        in.lastLearnNewSkill = c.last;
        in.offers = c.offers;
        in.hasCatalog = c.hasCatalog;
        const auto card = buildHomeViewModel(in).learnNew;
        EXPECT_EQ(card.kind, c.kind);
        // This has to stop the test on a mismatch, because the check below dereferences the offer.
        ASSERT_EQ(card.offer.has_value(), c.target.has_value());
        if (c.target) {
            EXPECT_EQ(card.offer->skill, *c.target);
        }
    }

    HomeInputs in;
    in.lastLearnNewSkill = Skill::reading;
    in.offers = {{Skill::reading, reading}, {Skill::grammar, grammar}};
    const auto card = buildHomeViewModel(in).learnNew;
    EXPECT_EQ(card.title, "Reading · Unit R1");
    EXPECT_EQ(card.detail, "2/9 đã học · lô 3 mới (bỏ qua cụm đã gặp)");
    EXPECT_EQ(card.buttonTitle, "Học mới Reading (3) (Enter)");
    // One chip per skill with a target, in the reviewable order.
    ASSERT_EQ(card.chips.size(), 2u);
    // Grammar comes first although Reading is the card's target. The label counts the batch of 5,
    // not the 10 items still unseen.
    EXPECT_EQ(card.chips[0].skill, Skill::grammar);
    EXPECT_EQ(card.chips[0].label, "Grammar · 5 mới");
    EXPECT_EQ(card.chips[0].icon, "text.book.closed");
    EXPECT_EQ(card.chips[1].skill, Skill::reading);

    in.offers.clear();
    in.hasCatalog = true;
    EXPECT_EQ(buildHomeViewModel(in).learnNew.title, "Bạn đã gặp toàn bộ cụm mới hiện có.");
    in.hasCatalog = false;
    EXPECT_EQ(buildHomeViewModel(in).learnNew.title, "Không đọc được gói nội dung.");
}

TEST(HomeReviewCard, NothingDue) {
    HomeInputs in;
    auto card = buildHomeViewModel(in).review;
    EXPECT_EQ(card.heading, "Chưa có cụm tới hạn");
    EXPECT_FALSE(card.outlined);
    EXPECT_FALSE(card.nextReviewLine);
    EXPECT_TRUE(card.chips.empty());
    EXPECT_TRUE(card.explanation);
    EXPECT_FALSE(card.flexibleEnabled); // nothing reviewable anywhere

    in.nextReviewInSentence = "ngày mai";
    in.reviewTotals = {{Skill::speaking, 4}};
    card = buildHomeViewModel(in).review;
    EXPECT_EQ(card.nextReviewLine, "Lần ôn tới: ngày mai");
    EXPECT_FALSE(card.flexibleEnabled); // speaking is not counted
    // The speaking total of 4 stays in the map beside this one, so a single item of a counted
    // skill is enough to enable flexible review.
    in.reviewTotals[Skill::prompt] = 1;
    EXPECT_TRUE(buildHomeViewModel(in).review.flexibleEnabled);
}

TEST(HomeReviewCard, DueChipsCappedAt15AndTheirReview) {
    HomeInputs in;
    in.dueBySkill = {{Skill::grammar, 40}, {Skill::reading, 3}};
    in.nextReviewInSentence = "ngày mai";
    in.adaptiveHint = false;
    in.hints = {{Skill::grammar, 2}};
    const auto card = buildHomeViewModel(in).review;
    // The cap of 15 applies to a chip and not to the total, which stays 40 + 3 = 43.
    EXPECT_EQ(card.dueTotal, 43);
    EXPECT_EQ(card.heading, "43 cụm tới hạn");
    EXPECT_TRUE(card.outlined);
    EXPECT_FALSE(card.nextReviewLine); // only without due items
    EXPECT_FALSE(card.explanation);
    ASSERT_EQ(card.chips.size(), 2u);
    EXPECT_EQ(card.chips[0].label, "Grammar · 15");
    // With adaptiveHint off, the last value comes from hints: 2 for Grammar, and 5 for Reading,
    // which has no entry there.
    EXPECT_EQ(card.chips[0].review, (ReviewConfig{Skill::grammar, ReviewFocus::due, 15, 2}));
    // The label shows the 3 items due, while the review behind it still asks for up to 15.
    EXPECT_EQ(card.chips[1].label, "Reading · 3");
    EXPECT_EQ(card.chips[1].review, (ReviewConfig{Skill::reading, ReviewFocus::due, 15, 5}));

    // Speaking falls back to a vocab review, and passing true gives -1 in place of the 3 passed as
    // the hint.
    EXPECT_EQ(home::dueChipReview(Skill::speaking, true, 3),
              (ReviewConfig{Skill::vocab, ReviewFocus::due, 15, -1}));
}

TEST(HomeTiles, StreakMinutesAndStages) {
    struct Case {
        const char *name;
        double minutes;
        std::map<int, int> stages;
        std::string today;
        std::string learned;
        std::string level5;
    };
    // Stages map a level to its number of items. The learned count is their sum and the last tile
    // is level 5 over that sum: {1: 3, 5: 2} gives 5 learned and 2/5.
    const Case cases[] = {
        {"nothing learned", 0.4, {}, "0/10 phút", "0 cụm", "0/0"},
        {"half a minute rounds up", 2.5, {{1, 3}, {5, 2}}, "3/10 phút", "5 cụm", "2/5"},
        {"a stage missing counts 0", 2.49, {{2, 1}, {3, 1}, {4, 1}}, "2/10 phút", "3 cụm", "0/3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HomeInputs in;
        in.streak = 4;
        in.todayMinutes = c.minutes;
        in.stageCounts = c.stages;
        const auto vm = buildHomeViewModel(in);
        EXPECT_EQ(vm.tiles[0].value, "4 ngày");
        EXPECT_EQ(vm.tiles[1].value, c.today);
        EXPECT_EQ(vm.tiles[2].value, c.learned);
        EXPECT_EQ(vm.tiles[3].value, c.level5);
        // The garden has five entries even when stageCounts is empty, and index 4 below relies on
        // that.
        ASSERT_EQ(vm.garden.size(), 5u);
        EXPECT_EQ(vm.garden[4].caption, "Mức 5 · Ra quả");
    }
}

TEST(HomeSkillCards, UnitCountsAndPercent) {
    kqcontent::Catalog catalog;
    catalog.lessons = {{"L1", "A1", "One", {{"U1-u1", "a", 3}, {"U1-u2", "b", 3}}},
                       {"L2", "A2", "Two", {{"U2-u1", "c", 3}}}};
    // A finished unit is stored as the skill's name, a colon and the unit id, so the same unit can
    // be done in one skill and open in another.
    const std::set<std::string> done = {"vocab:U1-u1", "vocab:U2-u1", "grammar:U1-u2"};
    // The total is the catalog's three units across both lessons, whatever the skill; vocab has
    // two of them done. Without a catalog both numbers are 0, even though the done set is not
    // empty.
    EXPECT_EQ(home::unitCounts(&catalog, Skill::vocab, done), (home::UnitCounts{2, 3}));
    EXPECT_EQ(home::unitCounts(&catalog, Skill::grammar, done), (home::UnitCounts{1, 3}));
    EXPECT_EQ(home::unitCounts(nullptr, Skill::vocab, done), (home::UnitCounts{0, 0}));

    HomeInputs in;
    in.skillUnits = {{Skill::vocab, {2, 3}}, {Skill::grammar, {1, 8}}, {Skill::prompt, {0, 0}}};
    const auto vm = buildHomeViewModel(in);
    // Seven cards come back although just three skills have counts here, so a skill without an
    // entry still gets its card.
    ASSERT_EQ(vm.skills.size(), 7u);
    EXPECT_EQ(vm.skills[0].percentText, "67%");
    EXPECT_EQ(vm.skills[0].unitsText, "2/3 unit");
    EXPECT_EQ(vm.skills[1].percentText, "13%"); // 12.5 rounds away from zero
    EXPECT_EQ(vm.skills[5].skill, Skill::speaking);
    EXPECT_EQ(vm.skills[5].icon, "mic");
    EXPECT_EQ(vm.skills[6].percentText, "0%"); // a catalog without units
    EXPECT_EQ(vm.skills[6].unitsText, "0/0 unit");
    // The text says 0/0, but the bar's total is raised to 1 so that its range is not empty.
    EXPECT_EQ(vm.skills[6].barTotal, 1);
}

} // namespace
