/*
 * Checks what the review screens draw from a learner's memory records: which items are weak,
 * growing, automatic or due, in what order they come up, and the counts per skill. Records are
 * classed by their own numbers, and the skill is read from the item's ref, with the item's
 * question or the writing catalog settling refs that start with "t". The lists and summaries join
 * memory with the item table and drop refs the table lacks, while memory health and mastery counts
 * work from the saved state alone. Each test builds a small learner by hand and passes a fixed
 * time as now.
 */
#include "App/Queries/Review.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace appqueries;
using apptypes::ReviewFocus;
using apptypes::SaveData;
using apptypes::Skill;
using kqtyping::Stat;

// A day in milliseconds, the unit of all times here.
constexpr double kDay = 86'400'000;
constexpr double kNow = 1'700'000'000'000.0;

// Gives a record that counts as seen (n is 3) but has no sightings, next time or fluency, so a
// test adds just what it is about.
Stat stat(std::int64_t m, double d, std::optional<std::string> grade = std::nullopt) {
    Stat s;
    s.n = 3;
    s.m = m;
    s.d = d;
    s.lastGrade = std::move(grade);
    return s;
}

// The next time lies one second before kNow, which makes the record due for levels 1 to 3.
Stat dueStat(std::int64_t m, double d, std::optional<double> fluency = std::nullopt) {
    Stat s = stat(m, d);
    s.nextAt = kNow - 1000;
    s.fluency = fluency;
    return s;
}

// A learner's state with known items; refs added with `remember` are known unless told not.
struct Learner {
    SaveData save;
    ItemTable items;
    SkillCatalogs catalogs;

    // An absent question and an empty one are different inputs here, hence the optional.
    void know(const std::string &ref, std::optional<QString> q = std::nullopt) {
        kqcontent::LessonPack::Item item;
        item.ref = QString::fromStdString(ref);
        item.en = QString::fromStdString("en " + ref);
        item.q = std::move(q);
        items[ref] = item;
    }
    // With `known` false only the memory record is made, which is how a test gets a ref that the
    // item table does not hold.
    void remember(const std::string &ref, Stat s, bool known = true) {
        save.progress.memory[ref] = std::move(s);
        if (known)
            know(ref);
    }
    StudyData data() const { return {save, items, catalogs}; }
};

TEST(ReviewClasses, WeakGrowingAutomatic) {
    struct Case {
        const char *name;
        Stat stat;
        bool weak;
        bool growing;
        bool automatic;
    };
    Stat fluent = stat(4, 0.1);
    fluent.fluency = 0.7;
    Stat slow = stat(4, 0.1);
    slow.fluency = 0.6;
    // At level 2, a difficulty of 0.45 or a last grade of "struggle" makes a record weak;
    // otherwise it is growing. The classes are not a partition: the steady level 3 record is both
    // growing and automatic, and the level 4 one with fluency 0.6 is none of the three. A missing
    // fluency does not hold level 4 back.
    const Case cases[] = {
        {"m 2, d 0.3, no grade", stat(2, 0.3), false, true, false},
        {"m 2, d 0.3, struggle", stat(2, 0.3, "struggle"), true, false, false},
        {"m 2, d exactly 0.45", stat(2, 0.45), true, false, false},
        {"m 1 is weak", stat(1, 0.0), true, false, false},
        {"m 3, steady", stat(3, 0.2, "steady"), false, true, true},
        {"m 4, no fluency", stat(4, 0.1), false, false, true},
        {"m 4, fluency 0.7", fluent, false, false, true},
        {"m 4, fluency 0.6", slow, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWeak(c.stat), c.weak);
        EXPECT_EQ(isGrowing(c.stat), c.growing);
        EXPECT_EQ(isAutomatic(c.stat), c.automatic);
    }
}

TEST(ReviewClasses, DueTime) {
    struct Case {
        const char *name;
        Stat stat;
        std::optional<double> due;
    };
    Stat seen = stat(1, 0);
    seen.h.push_back({5 * kDay, 0, 0, false});
    Stat level3 = stat(3, 0);
    level3.h.push_back({2 * kDay, 0, 0, false});
    level3.h.push_back({7 * kDay, 0, 0, false});
    Stat nextAt = stat(2, 0);
    nextAt.nextAt = 42;
    Stat new0 = stat(0, 0);
    new0.nextAt = 1;
    Stat learnt = stat(4, 0);
    learnt.nextAt = 1;
    // Without a next time, the due time is the last sighting plus a wait that grows with the
    // level: 5 + 1 = 6 days at level 1, 7 + 4 = 11 at level 3. With no sighting the count starts
    // from zero, so the item is long overdue. Levels 0 and 4 are never due, even with a next time
    // set.
    const Case cases[] = {
        {"m 1, last seen at t", seen, 6 * kDay},
        {"m 1, never seen: early 1970", stat(1, 0), kDay},
        {"m 3 from the last sighting", level3, 11 * kDay},
        {"nextAt wins", nextAt, 42},
        {"m 0 never due", new0, std::nullopt},
        {"m 4 never due", learnt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dueAt(c.stat), c.due);
    }
}

TEST(SkillOf, ByPrefixAndWritingCatalog) {
    Learner l;
    kqcontent::Catalog writing;
    // This lesson code is what makes refs with the number 12 writing; 13 is not in the catalog and
    // falls to listening.
    writing.lessons.push_back({QStringLiteral("W12"), {}, {}, {}});
    l.catalogs.emplace(Skill::writing, writing);
    l.know("t7-1", QStringLiteral("Describe your town"));
    // An empty question counts as none, so this ref stays listening while t7-1, with a real
    // question, is writing.
    l.know("t9-1", QStringLiteral(""));
    struct Case {
        const char *ref;
        std::optional<Skill> skill;
    };
    // A leading "w:" marks a word record, which has no skill, whereas "w" after a unit means
    // writing. In "t-12--3" the extra dashes are passed over and 12 is still found.
    const Case cases[] = {
        {"w:apple", std::nullopt},   {"c:12", Skill::vocab},
        {"u03:v:3", Skill::vocab},   {"g:4", Skill::grammar},
        {"u03:w:1", Skill::writing}, {"u03:r:2", Skill::reading},
        {"r:A1:3", Skill::reading},  {"u03:l:2", Skill::listening},
        {"p:P1:2", Skill::prompt},   {"t12-3", Skill::writing},
        {"t-12--3", Skill::writing}, {"t13-3", Skill::listening},
        {"t7-1", Skill::writing},    {"t9-1", Skill::listening},
        {"t", Skill::listening},     {"x:1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ref);
        EXPECT_EQ(skillOf(l.data(), c.ref), c.skill);
    }
    // Without a writing catalog a lesson code decides nothing.
    l.catalogs.clear();
    EXPECT_EQ(skillOf(l.data(), "t12-3"), Skill::listening);
}

TEST(ReviewRefs, OrderFollowsTheRulesInTurn) {
    Learner l;
    l.remember("c:notdue", stat(2, 0.1));         // not due, growing
    l.remember("c:weakdue", dueStat(1, 0.2));     // due and weak
    l.remember("c:due-m3", dueStat(3, 0.1));      // due, not weak
    l.remember("c:due-m2-hard", dueStat(2, 0.4)); // due, not weak, harder
    l.remember("c:due-m2-easy", dueStat(2, 0.1)); // due, not weak
    l.remember("c:due-m2-easy-slow", dueStat(2, 0.1, 0.4));
    l.remember("c:due-m2-easy-later", dueStat(2, 0.1));
    // Later than the others' next time but still before kNow, so the item is due and only its
    // place changes.
    l.save.progress.memory["c:due-m2-easy-later"].nextAt = kNow - 10;
    // A future time has to be set: without one, a record with no sightings would count from 1970
    // and be due.
    l.save.progress.memory["c:notdue"].nextAt = kNow + kDay;
    l.remember("c:zz-tie", dueStat(2, 0.1));
    l.remember("g:1", dueStat(1, 0.9));              // another skill
    // Both this and the grammar item are weak, due and very hard, so they would show up near the
    // top if the skill or table filter let them through.
    l.remember("c:unknown", dueStat(1, 0.9), false); // not in the item table

    // Due items come before the one that is not, the weak one leading. Level 2 precedes level 3;
    // within level 2 the order is harder first (0.4 before 0.1), then lower fluency (0.4 before
    // the assumed 0.5), then the earlier next time, and last the ref text, which puts
    // "c:due-m2-easy" before "c:zz-tie".
    EXPECT_EQ(reviewRefs(l.data(), Skill::vocab, ReviewFocus::all, kNow),
              (std::vector<std::string>{"c:weakdue", "c:due-m2-hard", "c:due-m2-easy-slow",
                                        "c:due-m2-easy", "c:zz-tie", "c:due-m2-easy-later",
                                        "c:due-m3", "c:notdue"}));
    EXPECT_EQ(reviewRefs(l.data(), Skill::vocab, ReviewFocus::weak, kNow),
              (std::vector<std::string>{"c:weakdue"}));
    // Seven of the eight listed items each time: growing leaves out the weak one, due the one set
    // a day ahead.
    EXPECT_EQ(reviewRefs(l.data(), Skill::vocab, ReviewFocus::growing, kNow).size(), 7u);
    EXPECT_EQ(reviewRefs(l.data(), Skill::vocab, ReviewFocus::due, kNow).size(), 7u);
    EXPECT_TRUE(reviewRefs(l.data(), Skill::speaking, ReviewFocus::all, kNow).empty());
}

TEST(ReviewRefs, MissingFluencyCountsAsHalf) {
    Learner l;
    l.remember("c:a", dueStat(2, 0.2));
    l.remember("c:b", dueStat(2, 0.2, 0.4));
    l.remember("c:c", dueStat(2, 0.2, 0.6));
    // The item without fluency falls between 0.4 and 0.6, so it is ranked as 0.5.
    EXPECT_EQ(reviewRefs(l.data(), Skill::vocab, ReviewFocus::due, kNow),
              (std::vector<std::string>{"c:b", "c:a", "c:c"}));
}

TEST(ReviewSummaries, CountsPerSkillAndDueList) {
    Learner l;
    l.remember("c:1", dueStat(1, 0.5)); // due, weak
    l.remember("c:2", dueStat(2, 0.1)); // due, growing
    l.remember("c:3", stat(4, 0.1));    // neither weak nor growing
    l.remember("g:1", dueStat(3, 0.3)); // grammar, due, growing
    l.remember("c:9", dueStat(1, 0.9), false);
    // Two are due, one is weak, one is growing and three count in total; c:3 adds only to the
    // total, and c:9 is missing from the table and adds nothing.
    EXPECT_EQ(reviewSummary(l.data(), Skill::vocab, kNow), (ReviewSummary{2, 1, 1, 3}));
    EXPECT_EQ(reviewSummary(l.data(), Skill::speaking, kNow), ReviewSummary{});
    EXPECT_EQ(dueBySkill(l.data(), kNow),
              (std::vector<SkillCount>{{Skill::vocab, 2}, {Skill::grammar, 1}}));
    // All three share one next time and the order follows difficulty, 0.5, 0.3, 0.1, across
    // skills; level would have put c:2 before g:1.
    EXPECT_EQ(dueRefs(l.data(), kNow), (std::vector<std::string>{"c:1", "g:1", "c:2"}));
    // At time 0 no next time has been reached yet.
    EXPECT_TRUE(dueBySkill(l.data(), 0).empty());

    const auto next = nextReview(l.data(), std::nullopt, Skill::grammar);
    ASSERT_TRUE(next);
    EXPECT_DOUBLE_EQ(next->unixMs(), kNow - 1000);
    // c:3 is at level 4 and never due, and the other ref has no record, so there is no time to
    // give.
    EXPECT_FALSE(nextReview(l.data(), std::vector<std::string>{"c:3", "nothing"}, std::nullopt));
    // Given refs are taken without the item table.
    EXPECT_TRUE(nextReview(l.data(), std::vector<std::string>{"c:9"}, std::nullopt));
}

// Only remembered items that the item table holds count, whether the memory is small beside the
// table (looked up item by item) or not (both walked side by side); unknown refs sit between,
// before and after the known ones.
TEST(ReviewSummaries, KnownItemsCountTheSameWhateverTheSizes) {
    // The table holds 200 items, against which 2 known records are few and 40 are many.
    for (const int known : {2, 40}) {
        SCOPED_TRACE(known);
        Learner l;
        for (int i = 0; i < 200; ++i)
            l.know("c:" + std::to_string(1000 + i));
        int due = 0;
        for (int i = 0; i < known; ++i) {
            // Every fifth item, up to 1000 + 39 * 5 = 1195, so each ref is one the table holds.
            const std::string ref = "c:" + std::to_string(1000 + i * 5);
            // Odd rounds make a due record and even ones a level 4 record, which is never due: 1
            // of 2, or 20 of 40. The ref is in the table already, so it is not added again.
            l.remember(ref, i % 2 ? dueStat(2, 0.1) : stat(4, 0.1), false);
            due += i % 2;
            // The added "x" sorts right after its known neighbour, so a side-by-side walk must
            // step over it.
            l.remember(ref + "x", dueStat(1, 0.9), false); // not in the table
        }
        // As text, "c:0" sorts before the first table ref and "c:9" after the last, which covers
        // both ends of the walk.
        l.remember("c:0", dueStat(1, 0.9), false);
        l.remember("c:9", dueStat(1, 0.9), false);
        EXPECT_EQ(reviewSummary(l.data(), Skill::vocab, kNow).total, known);
        EXPECT_EQ(reviewSummary(l.data(), Skill::vocab, kNow).due, due);
        EXPECT_EQ(dueBySkill(l.data(), kNow), (std::vector<SkillCount>{{Skill::vocab, due}}));
        EXPECT_EQ(dueRefs(l.data(), kNow).size(), std::size_t(due));
    }
}

TEST(ReviewSummaries, EmptyItemTableGivesNothing) {
    Learner l;
    l.remember("c:1", dueStat(1, 0.5), false);
    EXPECT_EQ(reviewSummary(l.data(), Skill::vocab, kNow), ReviewSummary{});
    EXPECT_TRUE(dueRefs(l.data(), kNow).empty());
    EXPECT_TRUE(hardest(l.data(), std::nullopt).empty());
    // Memory health does not need the item table.
    EXPECT_EQ(memoryHealth(l.data(), std::nullopt), (MemoryHealth{0, 0, 1, 1}));
}

TEST(Hardest, ByDifficultyThenSightingsAtMostEight) {
    Learner l;
    // Difficulty runs 0 to 0.4 twice while n rises from 0 to 9. c:0 and c:5 have difficulty 0 and
    // drop out, which leaves eight. c:9 and c:4 tie at 0.4, and c:9 leads with more sightings.
    for (int i = 0; i < 10; ++i) {
        Stat s = stat(2, 0.1 * (i % 5));
        s.n = i;
        l.remember("c:" + std::to_string(i), s);
    }
    // Harder than all the others, but a word record has no skill and so stays out of the vocab
    // list.
    l.remember("w:apple", stat(1, 0.99));
    const auto list = hardest(l.data(), Skill::vocab);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0].first.ref, QStringLiteral("c:9"));
    EXPECT_EQ(list[1].first.ref, QStringLiteral("c:4"));
    EXPECT_DOUBLE_EQ(list[0].second.d, 0.4);
    for (const auto &[item, s] : list)
        EXPECT_GT(s.d, 0);
    EXPECT_TRUE(hardest(l.data(), Skill::grammar).empty());
}

TEST(MemoryHealthCounts, EachRecordOnce) {
    Learner l;
    Stat slow = stat(4, 0.1);
    slow.fluency = 0.6;
    // Not in the item table, and still counted.
    l.remember("c:auto", stat(4, 0.1), false);
    l.remember("c:slow", slow);
    l.remember("c:weak", stat(1, 0.1));
    l.remember("c:grow", stat(2, 0.3));
    l.remember("w:word", stat(1, 0.9));
    l.remember("g:1", stat(1, 0.9));
    // One automatic, two in between, one weak, four in all. The slow level 4 record belongs to no
    // class of its own and is counted with the growing one, so the first three numbers add up to
    // the last.
    EXPECT_EQ(memoryHealth(l.data(), Skill::vocab), (MemoryHealth{1, 2, 1, 4}));
    // Without a skill the weak grammar record joins in, but the word record stays out.
    EXPECT_EQ(memoryHealth(l.data(), std::nullopt), (MemoryHealth{1, 2, 2, 5}));
}

TEST(MasteryCounts, StagesOneToFiveWithHandSetStages) {
    Learner l;
    // All five stages are present even with nothing to count, so a caller can read each one
    // without checking.
    EXPECT_EQ(masteryCounts(l.data(), std::nullopt),
              (std::map<int, int>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    l.remember("c:1", stat(0, 0)); // stage 1
    l.remember("c:2", stat(2, 0)); // stage 3
    // Level 3 would be stage 4, but a record with no sightings counts for nothing.
    Stat unseen = stat(3, 0);
    unseen.n = 0;
    l.remember("c:3", unseen);     // never counted
    l.remember("w:x", stat(4, 0)); // word records never counted
    // A hand-set stage counts even for a ref that has no memory record.
    l.save.manualMastery["c:only-manual"] = 4;
    l.save.manualMastery["c:2"] = 5; // the hand-set stage wins
    l.save.manualMastery["g:1"] = 2;
    // c:1 is stage 1 from level 0, c:only-manual is 4, and c:2 moves from 3 to 5, which leaves
    // stage 3 empty.
    EXPECT_EQ(masteryCounts(l.data(), Skill::vocab),
              (std::map<int, int>{{1, 1}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}));
    // The only difference is g:1, hand-set to 2.
    EXPECT_EQ(masteryCounts(l.data(), std::nullopt),
              (std::map<int, int>{{1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}}));
}

TEST(SampleUnit, IdsBySkill) {
    // A dataset with nothing filled in is enough for an id, so the skill decides it; a null
    // dataset gives none.
    kqcontent::SampleDatasetV2 sample;
    EXPECT_EQ(sampleUnitID(&sample, Skill::vocab), "U03-v-u1");
    EXPECT_EQ(sampleUnitID(&sample, Skill::listening), "U03-l-u1");
    EXPECT_FALSE(sampleUnitID(&sample, Skill::prompt));
    EXPECT_FALSE(sampleUnitID(&sample, Skill::speaking));
    EXPECT_FALSE(sampleUnitID(nullptr, Skill::vocab));
}

} // namespace
