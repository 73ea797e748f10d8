/*
 * Checks how learner progress is cut down to size and how two copies of it become one. Small
 * builders make records, rounds and confusion counts with predictable times and ids, so a test can
 * name exactly what must survive. Compaction is run both at once and in pieces over a progress
 * that changes meanwhile, and the two must agree on what did not change. Merging is checked rule
 * by rule for history, memory, baseline, names and confusions.
 */
#include "Learner/AppTypes/ProgressMerge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using apptypes::Attempt;
using apptypes::Date;
using apptypes::Progress;
using kqtyping::Seen;
using kqtyping::Stat;

namespace {

// Knows the items whose reference starts with "known:".
struct PrefixLookup : apptypes::LessonLookup {
    std::vector<std::string> lessons(std::string_view ref) const override {
        if (ref.rfind("known:", 0) == 0)
            return {"lesson-1"};
        return {};
    }
};

// Sightings lie one time unit apart, oldest first: sightings(3, 100) has times 100, 101 and 102. n
// equals the length of h here, so a later cut of h shows up against an unchanged n.
Stat sightings(std::int64_t n, double firstAt = 1) {
    Stat s;
    s.n = n;
    s.m = 1;
    for (std::int64_t i = 0; i < n; ++i)
        s.h.push_back(Seen{firstAt + static_cast<double>(i), std::int32_t(i), 0, false});
    return s;
}

// One sighting whatever n says, so time and count can be varied apart. d follows n (9 gives 0.9),
// which lets a test tell whose record was taken.
Stat lastAt(double at, std::int64_t n) {
    Stat s;
    s.n = n;
    s.d = static_cast<double>(n) / 10;
    s.h.push_back(Seen{at, 0, 0, false});
    return s;
}

Attempt round(std::string id, double at, int wpm = 30, std::string unit = "u") {
    Attempt a;
    a.id = std::move(id);
    a.unit = std::move(unit);
    a.wpm = wpm;
    a.at = Date{at};
    a.done = true;
    return a;
}

std::vector<Attempt> rounds(const std::string &prefix, int count, double firstAt) {
    std::vector<Attempt> out;
    for (int i = 0; i < count; ++i)
        out.push_back(round(prefix + std::to_string(i), firstAt + i));
    return out;
}

// Numbering from 100 keeps every key at three digits, so key order and count order agree: 45
// entries run from k100 with count 1 to k144 with count 45.
std::map<std::string, std::int64_t> confusions(int count) {
    std::map<std::string, std::int64_t> out;
    for (int i = 0; i < count; ++i)
        out["k" + std::to_string(100 + i)] = i + 1; // distinct counts; k100 is the rarest
    return out;
}

TEST(CompactConfusions, KeepsTheMostFrequent) {
    // Exactly at the limit nothing is dropped; one entry more costs only k100, whose count is 1.
    EXPECT_EQ(apptypes::compactConfusions(confusions(40), 40), confusions(40));
    auto kept = apptypes::compactConfusions(confusions(41), 40);
    auto expected = confusions(41);
    expected.erase("k100");
    EXPECT_EQ(kept, expected);
    // The entry to keep sits in the middle of the key order, so keeping simply the first or the
    // last key would fail.
    EXPECT_EQ(apptypes::compactConfusions({{"a→s", 1}, {"b→v", 9}, {"c→x", 5}}, 1),
              (std::map<std::string, std::int64_t>{{"b→v", 9}}));
}

TEST(Compacted, CutsSightingsHistoryAndConfusions) {
    Progress p;
    p.memory = {{"known:a", sightings(5)},
                {"plain", sightings(5)},
                {"short", sightings(2)},
                {"known:one", sightings(1)}};
    p.history = rounds("r", 2500, 0);
    p.keyConfusions = confusions(45);
    p.nickname = "Na";
    p.startLevel = "B1";
    p.baselineCpm = 222;
    const Progress before = p;

    std::vector<bool> trimmed;
    const Progress out = apptypes::compacted(p, PrefixLookup{}, &trimmed);
    // The input must stay as it was, and the list of trimmed flags is optional and must not change
    // the result.
    EXPECT_EQ(p, before);
    EXPECT_EQ(out, apptypes::compacted(p, PrefixLookup{}));
    // In key order: known:a, known:one, plain, short.
    EXPECT_EQ(trimmed, (std::vector<bool>{true, false, true, false}));
    struct Case {
        const char *ref;
        std::vector<double> times; // of the kept sightings
    };
    // A reference the lookup knows keeps its latest sighting, others keep their latest three. Of
    // the times 1 to 5, known:a keeps 5 and plain keeps 3, 4, 5; short has only two and loses
    // none.
    for (const Case &c : {Case{"known:a", {5}}, Case{"plain", {3, 4, 5}}, Case{"short", {1, 2}},
                          Case{"known:one", {1}}}) {
        SCOPED_TRACE(c.ref);
        const Stat &s = out.memory.at(c.ref);
        std::vector<double> times;
        for (const auto &seen : s.h)
            times.push_back(seen.at);
        EXPECT_EQ(times, c.times);
        // The total survives the cut: plain still counts 5 sightings with three left in h.
        EXPECT_EQ(s.n, before.memory.at(c.ref).n);
    }
    // ASSERT, because front() and back() below need a history that is not empty. Of 2500 rounds
    // the oldest 500, r0 to r499, go.
    ASSERT_EQ(out.history.size(), 2000u);
    EXPECT_EQ(out.history.front().id, "r500");
    EXPECT_EQ(out.history.back().id, "r2499");
    EXPECT_EQ(out.keyConfusions.size(), 40u);
    // 45 confusions against a limit of 40 lose the five rarest, k100 to k104.
    EXPECT_FALSE(out.keyConfusions.count("k104"));
    EXPECT_TRUE(out.keyConfusions.count("k105"));
    EXPECT_EQ(out.nickname, before.nickname);
    EXPECT_EQ(out.startLevel, before.startLevel);
    EXPECT_EQ(out.baselineCpm, 222);
}

// Made a piece at a time, the copy is the one made at once; records that change between pieces
// are copied as they are when their piece comes, and a record added behind the last one copied
// waits for no piece.
TEST(Compacted, InPiecesFollowsTheProgressAsItIsAtEachPiece) {
    Progress p;
    for (int i = 0; i < 10; ++i)
        p.memory["item-" + std::to_string(i)] = sightings(4 + i % 2);
    p.memory["known:x"] = sightings(6);
    p.history = rounds("r", 2100, 0);
    p.keyConfusions = confusions(45);

    std::vector<bool> trimmed;
    const Progress atOnce = apptypes::compacted(p, PrefixLookup{}, &trimmed);
    for (const std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(11)}) {
        SCOPED_TRACE(piece);
        apptypes::Compaction making(p);
        // Starts at 1 because the call that returns true ends the loop without running its body.
        std::size_t steps = 1;
        while (!making.step(p, PrefixLookup{}, piece))
            ++steps;
        // The piece size rounded up into the 11 records: pieces of 1, 3 and 11 take 11, 4 and 1
        // steps. The call that copies the last record must itself report the end, with no empty
        // call after it.
        EXPECT_EQ(steps, (p.memory.size() + piece - 1) / piece);
        EXPECT_EQ(making.copy, atOnce);
        EXPECT_EQ(making.trimmed, trimmed);
        EXPECT_TRUE(making.historyTrimmed);
    }

    // Between pieces: one record copied already changes, one still to come changes, one is added
    // behind the cursor and one ahead of it, and a round is added.
    apptypes::Compaction making(p);
    ASSERT_FALSE(making.step(p, PrefixLookup{}, 3)); // item-0, item-1, item-2
    Progress later = p;
    later.memory["item-1"] = sightings(9, 100);
    later.memory["item-7"] = sightings(2, 200);
    // In key order item-00 falls between item-0 and item-1, already passed when item-2 was copied,
    // while item-70 falls after item-7 and is still to come.
    later.memory["item-00"] = sightings(1);
    later.memory["item-70"] = sightings(1, 300);
    Attempt late;
    late.id = "late";
    later.history.push_back(late);
    while (!making.step(later, PrefixLookup{}, 3)) {
    }
    EXPECT_EQ(making.copy.memory.at("item-1"), atOnce.memory.at("item-1"));
    EXPECT_EQ(making.copy.memory.at("item-7"), sightings(2, 200));
    EXPECT_EQ(making.copy.memory.at("item-70"), sightings(1, 300));
    EXPECT_FALSE(making.copy.memory.contains("item-00"));
    // The late round is absent, so the history copied is the one from before the first step
    // returned.
    EXPECT_EQ(making.copy.history, atOnce.history);
    // One flag for each record copied, even though records were added on the way.
    EXPECT_EQ(making.trimmed.size(), making.copy.memory.size());
}

TEST(Merge, HistoryUnitesByIdAndKeepsTheLatest) {
    Progress first, second;
    first.history = rounds("a", 1500, 1000);
    // Times run from 0.5 to 1499.5 here and from 1000 to 2499 on the other side. The half keeps
    // the two sides from sharing a time, so the 1000 earliest of the 3000 are plainly b0 to b999,
    // the last at 999.5.
    second.history = rounds("b", 1500, 0.5);
    auto merged = apptypes::merge(first, second);
    ASSERT_EQ(merged.history.size(), 2000u);
    EXPECT_TRUE(std::is_sorted(merged.history.begin(), merged.history.end(),
                               [](const Attempt &x, const Attempt &y) { return x.at < y.at; }));
    EXPECT_EQ(merged.history.front().id, "a0"); // b0..b999 are the earliest
    EXPECT_EQ(merged.history.back().id, "a1499");

    // Same id on both sides: the first side's round whole.
    first.history = {round("x", 5, 40, "u1")};
    // This x has the higher wpm, yet it must lose whole: neither the better figure nor single
    // fields are taken from it. y at time 3 then sorts before the first side's x at 5.
    second.history = {round("x", 1, 55, "u2"), round("y", 3, 10)};
    merged = apptypes::merge(first, second);
    ASSERT_EQ(merged.history.size(), 2u);
    EXPECT_EQ(merged.history[0].id, "y");
    EXPECT_EQ(merged.history[1], first.history[0]);

    // Within one side the later duplicate wins.
    first.history = {round("x", 1, 1), round("x", 2, 2)};
    second.history.clear();
    merged = apptypes::merge(first, second);
    ASSERT_EQ(merged.history.size(), 1u);
    EXPECT_EQ(merged.history[0].wpm, 2);
}

TEST(Merge, MemoryTakesTheRecordSeenLast) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        std::optional<Stat> first, second;
        bool secondWins;
    };
    // The later last sighting wins, then the higher n, and a full tie keeps the first side. A
    // record without sightings loses to one that has them, even with n at 3. Comparisons with NaN
    // are false, so a NaN time on either side leaves the first record in place.
    const std::vector<Case> cases = {
        {"only on the second side", std::nullopt, lastAt(1, 1), true},
        {"only on the first side", lastAt(1, 1), std::nullopt, false},
        {"second seen later", lastAt(100, 9), lastAt(101, 1), true},
        {"first seen later", lastAt(102, 1), lastAt(101, 9), false},
        {"same time, more sightings on the second", lastAt(100, 4), lastAt(100, 6), true},
        {"same time and count", lastAt(100, 6), lastAt(100, 6), false},
        {"second empty", lastAt(5, 1), Stat{}, false},
        {"first never seen", Stat{.n = 3}, lastAt(1, 1), true},
        {"second time not a number", lastAt(5, 1), lastAt(nan, 9), false},
        {"first time not a number", lastAt(nan, 1), lastAt(5, 9), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Progress first, second;
        // An absent side gets no entry at all, which is a different case from an entry holding an
        // empty Stat.
        if (c.first)
            first.memory["item"] = *c.first;
        if (c.second)
            second.memory["item"] = *c.second;
        first.memory["mine"] = sightings(2);
        second.memory["theirs"] = sightings(3);
        const auto merged = apptypes::merge(first, second);
        const Stat &expected = c.secondWins ? *c.second : *c.first;
        const Stat &got = merged.memory.at("item");
        // The parts are compared without the sighting times, since a NaN time is not equal to
        // itself.
        EXPECT_EQ(got.n, expected.n);
        EXPECT_EQ(got.d, expected.d);
        EXPECT_EQ(got.h.size(), expected.h.size());
        EXPECT_EQ(merged.memory.at("mine"), first.memory.at("mine"));
        EXPECT_EQ(merged.memory.at("theirs"), second.memory.at("theirs"));
        // Taking the second side by moving picks the same records.
        const auto moved = apptypes::merge(first, Progress(second));
        EXPECT_EQ(moved.memory.at("item").n, expected.n);
        EXPECT_EQ(moved.memory.at("item").h.size(), expected.h.size());
        EXPECT_EQ(moved.memory.at("mine"), first.memory.at("mine"));
        EXPECT_EQ(moved.memory.at("theirs"), second.memory.at("theirs"));
    }
}

TEST(Merge, BaselineNamesAndConfusions) {
    struct Case {
        double first, second, merged;
    };
    // A baseline of 180 gives way to the other side's value: 180 and 240 give 240, not 210. Two
    // other values are averaged and rounded to one decimal: 180.5 and 181 give 180.75, then 180.8.
    for (const Case &c :
         {Case{180.0, 240.0, 240.0}, Case{200.0, 180.0, 200.0}, Case{200.0, 251.0, 225.5},
          Case{180.5, 181.0, 180.8}, Case{180.0, 180.0, 180.0}}) {
        Progress first, second;
        first.baselineCpm = c.first;
        second.baselineCpm = c.second;
        EXPECT_EQ(apptypes::merge(first, second).baselineCpm, c.merged)
            << c.first << " " << c.second;
    }

    Progress first, second;
    second.nickname = "Mận";
    first.startLevel = "A2";
    second.startLevel = "C1";
    // Counts for the same key are not added up; the larger stays, so 3 and 5 give 5 and 9 and 1
    // give 9. Keys found on one side only are carried over.
    first.keyConfusions = {{"a→s", 3}, {"only→first", 2}, {"big→first", 9}};
    second.keyConfusions = {{"a→s", 5}, {"only→second", 7}, {"big→first", 1}};
    const auto merged = apptypes::merge(first, second);
    EXPECT_EQ(merged.nickname, "Mận");
    EXPECT_EQ(merged.startLevel, "A2");
    EXPECT_FALSE(apptypes::merge(Progress{}, Progress{}).nickname);
    EXPECT_EQ(merged.keyConfusions,
              (std::map<std::string, std::int64_t>{
                  {"a→s", 5}, {"only→first", 2}, {"only→second", 7}, {"big→first", 9}}));
}

} // namespace
