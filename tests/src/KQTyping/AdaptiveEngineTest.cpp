/*
 * Fixes the numbers of the adaptive typing engine, from one typed segment to the schedule of later
 * sightings. Evaluation turns length, errors, hints and timing into a grade, a speed, a score and
 * the next hint. Updating a stat builds on that grade and adds level, interval and history, while
 * a separate baseline follows the typist's speed. Recording a finished session segment feeds these
 * steps together. Since the expected values are exact, a change to a weight or limit in the engine
 * shows up here.
 */
#include "KQTyping/AdaptiveEngine.h"

#include <gtest/gtest.h>

#include "KQTyping/Session.h"

using namespace kqtyping;
using G = FluencyGrade;
namespace AE = AdaptiveEngine;

TEST(AdaptiveGrading, Evaluate) {
    struct Case {
        const char *name;
        std::int64_t chars, hint, errs;
        bool skipped;
        double typingMs, firstKeyMs, maxGapMs, baseline;
        std::int64_t minHint;
        G grade;
        double cpm;
        std::int64_t wpm;
        double score;
        std::int64_t nextHint;
    };
    // Speed is (chars - 1) per minute: 20 characters in 4000 ms give 19 / 4 * 60 = 285, and wpm is
    // a fifth of that. The scores fit speed over 1.15 times the baseline, capped at 1: 142.5 /
    // (1.15 * 180) gives 0.688. An error then takes off 0.25 and a hesitation 0.28, so both
    // together leave 0.47. One character or under 200 ms is too little to measure, so the
    // baseline, at least 80, stands in.
    const Case cases[] = {
        {"one character uses the baseline", 1, 0, 0, false, 5000, 100, 100, 200, 0, G::fluent, 200,
         40, 0.87, 0},
        {"under 200 ms uses the baseline", 10, 2, 0, false, 199, 100, 100, 200, 0, G::fluent, 200,
         40, 0.87, 1},
        {"11 chars in a second", 11, 0, 0, false, 1000, 100, 100, 180, 0, G::fluent, 600, 120, 1,
         0},
        {"11 chars in 100 ms", 11, 0, 0, false, 100, 100, 100, 50, 0, G::fluent, 80, 16, 0.87, 0},
        {"speed clamped low", 3, 4, 0, false, 60000, 100, 100, 180, 0, G::steady, 30, 6, 0.145, 4},
        {"late first key", 20, 2, 0, false, 4000, 3600, 100, 180, 0, G::steady, 285, 57, 0.72, 2},
        {"late first key with error", 20, 2, 1, false, 4000, 3600, 100, 180, 0, G::struggle, 285,
         57, 0.47, 3},
        {"one error at hint 1", 20, 1, 1, false, 4000, 100, 100, 180, 0, G::struggle, 285, 57, 0.75,
         2},
        {"one error at hint 2", 20, 2, 1, false, 4000, 100, 100, 180, 0, G::slip, 285, 57, 0.75, 2},
        {"one error with a long gap", 20, 2, 1, false, 4000, 100, 2500, 180, 0, G::struggle, 285,
         57, 0.47, 3},
        {"skipped", 20, 4, 0, true, 4000, 100, 100, 180, 0, G::struggle, 285, 57, 0, 5},
        {"three errors", 20, 1, 3, false, 4000, 100, 100, 180, 0, G::struggle, 285, 57, 0.25, 3},
        {"long gap", 20, 3, 0, false, 4000, 100, 2500, 180, 4, G::steady, 285, 57, 0.72, 4},
        {"fluent at hint 5", 20, 5, 0, false, 4000, 100, 100, 180, 0, G::fluent, 285, 57, 1, 3},
        {"steady at hint 5", 20, 5, 0, false, 60000, 100, 100, 180, 5, G::steady, 30, 6, 0.145, 4},
        {"fluent at hint 3 raises to 1", 20, 3, 0, false, 4000, 100, 100, 180, -3, G::fluent, 285,
         57, 1, 1},
        {"slow but not hesitant", 20, 2, 0, false, 8000, 100, 100, 180, 0, G::steady, 142.5, 29,
         0.688, 2},
        {"NaN baseline counts as 80", 1, 0, 0, false, 0, 0, 0, std::nan(""), 0, G::fluent, 80, 16,
         0.87, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FluencyResult r = AE::evaluate(c.chars, c.hint, c.errs, c.skipped, c.typingMs,
                                             c.firstKeyMs, c.maxGapMs, c.baseline, c.minHint);
        EXPECT_EQ(r.grade, c.grade);
        EXPECT_DOUBLE_EQ(r.cpm, c.cpm);
        EXPECT_EQ(r.wpm, c.wpm);
        EXPECT_DOUBLE_EQ(r.fluencyScore, c.score);
        EXPECT_EQ(r.nextHint, c.nextHint);
        EXPECT_EQ(r.shouldRetry, c.grade == G::struggle);
        // Evaluation alone schedules nothing: it leaves a one-day interval and no date.
        EXPECT_EQ(r.intervalDays, 1.0);
        EXPECT_FALSE(r.nextAt);
    }
}

TEST(AdaptiveGrading, CleanFluentSightingsGrowTheInterval) {
    const double day = 86'400'000, t0 = 1e12;
    auto fluent = [](const std::optional<Stat> &s, double at) {
        // 11 characters in 1000 ms are 600 per minute against a baseline of 180, so these
        // sightings grade as fluent.
        return AE::updateAdaptive(s, 11, 0, 0, false, 1000, 100, 100, 180, 0, at);
    };
    auto [s1, r1] = fluent(std::nullopt, t0);
    EXPECT_EQ(s1.m, 3);
    EXPECT_EQ(s1.low, t0);
    EXPECT_EQ(s1.intervalDays, 4.0);
    EXPECT_EQ(s1.nextAt, t0 + 4 * day);
    EXPECT_EQ(r1.nextAt, s1.nextAt);
    EXPECT_EQ(s1.fluency, 1.0);
    EXPECT_EQ(s1.lastGrade, "fluent");
    EXPECT_EQ(s1.targetHint, 0);
    ASSERT_EQ(s1.h.size(), 1u);
    EXPECT_EQ(s1.h[0], (Seen{t0, 0, 0, false, 1000, 100, 120}));

    auto [s2, r2] = fluent(s1, t0 + day);
    EXPECT_EQ(s2.m, 3);
    EXPECT_EQ(s2.intervalDays, 6.0);
    auto [s3, r3] = fluent(s2, t0 + 2 * day);
    EXPECT_EQ(s3.m, 4);
    EXPECT_EQ(s3.intervalDays, 13.2);
    // On reaching m 4 the stat has an interval but no date, unlike the first sighting at m 3.
    EXPECT_FALSE(s3.nextAt);
    EXPECT_EQ(r3.intervalDays, 13.2);
}

TEST(AdaptiveGrading, UpdateAdaptiveLevelsAndFields) {
    struct Case {
        const char *name;
        Stat before;
        std::int64_t hint, errs;
        bool skipped;
        double typingMs;
        std::int64_t m;
        bool lowKept;
        double interval, d;
    };
    // Starts high and with low set, so that a drop in m and the loss of low can both be seen.
    Stat level4;
    level4.n = 5;
    level4.m = 4;
    level4.low = 1.0;
    level4.d = 0.1;
    level4.fluency = 0.5;
    // The two steady rows show how d moves: a blank stat takes the new value 0.2 as it is, while
    // an earlier 0.1 is blended as 0.7 * 0.1 + 0.3 * 0.2 = 0.13.
    const Case cases[] = {
        {"struggle at hint 5", level4, 5, 2, false, 4000, 3, false, 0.5, 0.37},
        {"one error at hint 3 (slip)", level4, 3, 1, false, 4000, 3, false, 1.0, 0.22},
        {"clean at hint 4", level4, 4, 0, false, 4000, 4, true, 1.0, 0.115},
        {"clean steady at hint 2", level4, 2, 0, false, 60000, 4, true, 1.0, 0.13},
        {"clean fluent at hint 3", Stat{}, 3, 0, false, 4000, 2, false, 2.0, 0.05},
        {"clean steady at hint 0", Stat{}, 0, 0, false, 60000, 3, true, 2.0, 0.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto [s, r] = AE::updateAdaptive(c.before, 20, c.hint, c.errs, c.skipped, c.typingMs, 100,
                                         100, 180, 0, 5e11);
        EXPECT_EQ(s.m, c.m);
        EXPECT_EQ(s.low.has_value(), c.lowKept);
        EXPECT_EQ(s.intervalDays, c.interval);
        EXPECT_DOUBLE_EQ(s.d, c.d);
        EXPECT_EQ(s.n, c.before.n + 1);
        EXPECT_EQ(s.targetHint, r.nextHint);
        EXPECT_EQ(s.lastGrade, std::string(rawValue(r.grade)));
    }
    // 150 ms is too short for a speed, and a first-key time of 0 counts as unknown, so the history
    // entry leaves both empty.
    auto [quick, r] = AE::updateAdaptive(std::nullopt, 3, 5, 0, false, 150, 0, 0, 180, 0, 1);
    EXPECT_EQ(quick.h[0], (Seen{1, 5, 0, false, 150, std::nullopt, std::nullopt}));
    // Unusable numbers must not reach the history: a NaN duration is left out, and a huge
    // first-key time is cut to the largest 32-bit value.
    auto [odd, r2] = AE::updateAdaptive(std::nullopt, 3, 5, 0, false, std::nan(""), 1e300, 0,
                                        std::numeric_limits<double>::infinity(), 0, 1);
    EXPECT_FALSE(odd.h[0].ms());
    EXPECT_EQ(odd.h[0].firstMs(), std::numeric_limits<std::int32_t>::max());
}

TEST(AdaptiveGrading, Baseline) {
    struct Case {
        double baseline;
        std::int64_t chars, hint, errs;
        bool skipped;
        double typingMs, expected;
    };
    // A new speed weighs 15 percent: 31 characters in 6000 ms are 300 per minute, so 200 becomes
    // 0.85 * 200 + 0.15 * 300 = 215. Hint 3, two errors, three characters, 299 ms or a skip leave
    // the baseline alone. One of zero or less is first set to 180, and in the last row the slow
    // speed counts as 60, giving 153 + 9 = 162.
    for (const Case &c :
         {Case{0, 31, 3, 0, false, 6000, 180}, Case{200, 31, 5, 1, false, 6000, 215},
          Case{200, 31, 5, 2, false, 6000, 200}, Case{200, 3, 5, 0, false, 6000, 200},
          Case{200, 31, 5, 0, false, 299, 200}, Case{200, 31, 5, 0, true, 6000, 200},
          Case{100, 4, 4, 0, false, 300, 175}, Case{-5, 5, 4, 0, false, 60000, 162}}) {
        EXPECT_DOUBLE_EQ(
            AE::updateBaseline(c.baseline, c.chars, c.hint, c.errs, c.skipped, c.typingMs),
            c.expected)
            << c.baseline << " " << c.chars;
    }
}

TEST(AdaptiveGrading, RecordSegment) {
    Lesson lesson{
        Lesson::Kind::items, "u", {{Seg{"go to go", "đi", {}, {}, "item-1"}}, {Seg{"ok"}}}};
    Session s(lesson, 5);
    double t = 1000;
    // The "x" is a wrong key within the first "go". It costs one error and 400 ms, and the "o"
    // after it still completes the word.
    for (const char *k : {"g", "x", "o", " ", "t", "o", " ", "g", "o"})
        s.type(k, t += 400);
    ASSERT_TRUE(s.segs()[0].done);

    std::map<std::string, Stat> stats;
    double baseline = 0;
    const FluencyResult r = AE::recordSegAdaptive(stats, baseline, s.segs()[0], 5, 0, true, 9e9);
    EXPECT_EQ(stats.size(), 3u);
    // Both occurrences of "go" share one stat. Its history runs oldest first, so entry 0 holds the
    // error.
    EXPECT_EQ(stats.at("w:go").n, 2);
    EXPECT_EQ(stats.at("w:go").h[0].errs, 1);
    EXPECT_EQ(stats.at("w:to").h[0].errs, 0);
    EXPECT_EQ(stats.at("w:to").h[0].firstMs(), std::nullopt);
    EXPECT_EQ(stats.at("item-1").n, 1);
    EXPECT_EQ(r.grade, G::slip);
    // The first to the last key take 3200 ms for 8 characters, or 131.25 per minute; 0.85 * 180 +
    // 0.15 * 131.25 rounds to 172.7.
    EXPECT_DOUBLE_EQ(baseline, 172.7);

    std::map<std::string, Stat> untouched;
    double b2 = -1;
    s.next();
    for (const char *k : {"o", "k"})
        s.type(k, t += 400);
    AE::recordSegAdaptive(untouched, b2, s.segs()[1], 2, 0, false, 9e9);
    EXPECT_TRUE(untouched.empty());
    // Hint 2 teaches no speed, so the invalid baseline just becomes the default. With the flag off
    // and a segment that gives no id, no stat is made either.
    EXPECT_EQ(b2, 180);
}

TEST(FluencyGradeText, RawValues) {
    EXPECT_EQ(fluencyGradeFromRaw("slip"), G::slip);
    EXPECT_EQ(fluencyGradeFromRaw("Slip"), std::nullopt);
    EXPECT_EQ(nlohmann::json(G::struggle), "struggle");
    // Unknown text throws when read through JSON, while fluencyGradeFromRaw reports it as an empty
    // optional.
    EXPECT_THROW(nlohmann::json("great").get<G>(), nlohmann::json::exception);
}
