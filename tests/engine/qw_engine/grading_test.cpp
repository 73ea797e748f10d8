/*
 * Follows a typing attempt from measurement to stored record and back. evaluate turns an attempt
 * into speed, grade, score and next hint; update_adaptive folds that into a Stat with its level,
 * difficulty and due time; record_seg does this for a finished segment and, if asked, for its
 * words, and moves the typing baseline. review_hint then picks a hint from the stored records.
 * Clock times and durations are in milliseconds, intervals in days. The expected numbers rest on
 * the bundled evaluation settings, so changing those means reworking the tables.
 */
#include "qw/grading.h"

#include "qw/config_resolver.h"
#include "qw/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qw {
namespace {

constexpr double day = 86'400'000.0;
constexpr double t0 = 1.7e12; // some morning
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t i32max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t i32min = std::numeric_limits<std::int32_t>::min();

// Tests that need other settings must copy this, as HistoryKeepsTheNewest does.
const Evaluation &eval() {
    return SessionConfigSnapshot::bundled()->config().evaluation;
}

// The defaults describe an unhurried but not hesitant start, so a case names just what it varies.
// Target and skipped keep their defaults in Attempt and are set afterwards where needed.
Attempt attempt(std::int32_t chars, double ms, std::int32_t hint, std::int32_t errors = 0,
                double baseline = 180, double first_key = 500, double gap = 300) {
    Attempt a;
    a.characters = chars;
    a.typing_ms = ms;
    a.hint = hint;
    a.errors = errors;
    a.baseline_cpm = baseline;
    a.first_key_ms = first_key;
    a.max_gap_ms = gap;
    return a;
}

// Absent optionals mean the record has no such value yet, which the rules treat differently from
// 0.
Stat make_stat(std::int32_t n, std::int32_t m, double d = 0, std::optional<double> low = {},
               std::optional<double> fluency = {}, std::optional<double> interval = {},
               std::optional<std::int32_t> target = {}) {
    Stat s;
    s.n = n;
    s.m = m;
    s.d = d;
    s.low = low;
    s.fluency = fluency;
    s.intervalDays = interval;
    s.targetHint = target;
    return s;
}

// Speed counts the gaps between characters: 11 in 1000 ms are 10 gaps, so 600 cpm, and a fifth of
// that is 120 wpm. The result is held between 30 and 700. If nothing can be measured, the baseline
// stands in and the ratio is 1; a baseline that is not finite, or below 80, counts as 80.
TEST(Grading, SpeedMeasure) {
    struct Case {
        std::int32_t chars;
        double ms, baseline, cpm, ratio;
        std::int32_t wpm;
    };
    const Case cases[] = {
        {11, 1000, 180, 600, 600.0 / 180, 120},
        {11, 100, 180, 180, 1, 36},   // too short to measure
        {1, 5000, 200, 200, 1, 40},   // one character
        {11, 1000, 0, 600, 7.5, 120}, // baseline taken as at least 80
        {1, 5000, 50, 80, 1, 16},
        {101, 200, 180, 700, 700.0 / 180, 140}, // limited to 700
        {3, 60000, 180, 30, 30.0 / 180, 6},     // and to 30
        {11, 0, 180, 180, 1, 36},
        {11, -1000, 180, 180, 1, 36},
        {11, nan, 180, 180, 1, 36},
        {11, inf, 180, 30, 30.0 / 180, 6},
        {1, 0, nan, 80, 1, 16},
        {1, 0, inf, 80, 1, 16},
        {1, 0, -inf, 80, 1, 16},
    };
    for (const auto &c : cases) {
        const FluencyResult r = evaluate(attempt(c.chars, c.ms, 0, 0, c.baseline), eval());
        EXPECT_DOUBLE_EQ(r.cpm, c.cpm) << c.chars << " " << c.ms << " " << c.baseline;
        EXPECT_DOUBLE_EQ(r.speed_ratio, c.ratio) << c.chars << " " << c.ms << " " << c.baseline;
        EXPECT_EQ(r.wpm, c.wpm) << c.chars << " " << c.ms;
        // evaluate alone schedules nothing: the interval stays at its default and the due time
        // empty until update_adaptive sets them.
        EXPECT_EQ(r.interval_days, 1.0);
        EXPECT_FALSE(r.next_at);
    }
}

// From 0.783, each error takes 0.25, up to three, and hesitation 0.22: one error with a late first
// key gives 0.783 - 0.25 - 0.22 = 0.313. The hint level does not affect the score, and skipping
// makes it 0.
TEST(Grading, GradeScoreAndNextHint) {
    // 31 characters in 10 s is 180 cpm: ratio 0.9 against a baseline of 200.
    struct Case {
        const char *name;
        Attempt a;
        Grade grade;
        double score;
        std::int32_t next_hint;
    };
    // Takes the attempt by value, so each table row gets its own changed copy.
    auto with = [](Attempt a, std::int32_t target, bool skipped = false) {
        a.target = target;
        a.skipped = skipped;
        return a;
    };
    // A struggle raises the hint by one step, or by two after three errors or a skip, up to 5.
    // Fluent typing lowers it, by two from 5 and by one from 2, but not below the target. A slip
    // keeps the larger of hint and target. The hint at the top of its type must be limited before
    // a step is added, or the sum would overflow.
    const Case cases[] = {
        {"fluent", attempt(31, 10000, 0, 0, 200), Grade::Fluent, 0.783, 0},
        {"fluent raises to the target", with(attempt(31, 10000, 0, 0, 200), 2), Grade::Fluent,
         0.783, 2},
        {"slow", attempt(31, 10000, 0, 0, 220), Grade::Steady, 0.711, 0},
        {"first key hesitant", attempt(31, 10000, 0, 0, 200, 3600), Grade::Steady, 0.563, 0},
        {"pause hesitant", attempt(31, 10000, 0, 0, 200, 0, 2500), Grade::Steady, 0.563, 0},
        {"one error without hint", attempt(31, 10000, 0, 1, 200), Grade::Struggle, 0.533, 1},
        {"one error at hint 3", attempt(31, 10000, 3, 1, 200), Grade::Slip, 0.533, 3},
        {"one error, hesitant", attempt(31, 10000, 3, 1, 200, 4000), Grade::Struggle, 0.313, 4},
        {"two errors", attempt(31, 10000, 2, 2, 200), Grade::Struggle, 0.283, 3},
        {"three errors", attempt(31, 10000, 2, 3, 200), Grade::Struggle, 0.033, 4},
        {"nine errors count three", attempt(31, 10000, 4, 9, 200), Grade::Struggle, 0.033, 5},
        {"fast is capped", attempt(11, 1000, 2, 0), Grade::Fluent, 1.0, 1},
        {"fluent at 5, target 0", attempt(31, 10000, 5, 0, 200), Grade::Fluent, 0.783, 3},
        {"steady at 5", with(attempt(31, 10000, 5, 0, 200, 3600), 5), Grade::Steady, 0.563, 4},
        {"slip keeps the larger", with(attempt(31, 10000, 3, 1, 200), 4), Grade::Slip, 0.533, 4},
        {"skipped", with(attempt(31, 10000, 5, 0, 200), 0, true), Grade::Struggle, 0, 5},
        {"skipped at 0", with(attempt(31, 10000, 0, 0, 200), 0, true), Grade::Struggle, 0, 2},
        {"hint at the top of its type", attempt(31, 10000, i32max, 5, 200), Grade::Struggle, 0.033,
         5},
        {"negative errors are none", attempt(31, 10000, 0, -4, 200), Grade::Fluent, 0.783, 0},
    };
    for (const auto &c : cases) {
        const FluencyResult r = evaluate(c.a, eval());
        EXPECT_EQ(r.grade, c.grade) << c.name;
        EXPECT_DOUBLE_EQ(r.fluency_score, c.score) << c.name;
        EXPECT_EQ(r.next_hint, c.next_hint) << c.name;
        EXPECT_EQ(r.requeue, c.grade == Grade::Struggle) << c.name;
    }
    EXPECT_EQ(as_str(Grade::Slip), "slip");
    FluencyResult four;
    // Hints here run to 5, while HintLevel is a shorter scale, so 4 becomes 3.
    four.next_hint = 4;
    EXPECT_EQ(four.next_hint_v2().value(), 3);
}

// The same clean attempt on three days. It reaches level 3 at once, but level 4 has to wait for
// the third day, counted from low, the time of the first such success.
TEST(Grading, ThreeDaysOfCleanFluentTyping) {
    const Attempt a = Attempt::v2(11, HintLevel(0), 0, false, HintLevel(0), 2000, 400, 300, 180);
    // Graded separately to show that the record stores the same score.
    const double score = evaluate(a, eval()).fluency_score;

    auto first = update_adaptive(std::nullopt, a, eval(), t0);
    EXPECT_EQ(first.stat.n, 1);
    EXPECT_EQ(first.stat.m, 3);
    EXPECT_EQ(first.stat.stage().value(), 4);
    EXPECT_EQ(first.stat.low, t0);
    EXPECT_EQ(first.stat.d, 0);
    EXPECT_EQ(first.stat.fluency, score);
    EXPECT_EQ(first.stat.intervalDays, 4.0);
    EXPECT_EQ(first.stat.nextAt, t0 + 4 * day);
    EXPECT_EQ(first.stat.lastGrade, "fluent");
    EXPECT_EQ(first.stat.targetHint, 0);
    EXPECT_EQ(first.result.interval_days, 4.0);
    EXPECT_EQ(first.result.next_at, t0 + 4 * day);
    ASSERT_EQ(first.stat.h.size(), 1u);
    // 11 characters in 2000 ms are 10 gaps, so 300 cpm or 60 wpm.
    EXPECT_EQ(first.stat.h[0], (Seen{t0, 0, 0, false, 2000, 400, 60}));

    auto second = update_adaptive(first.stat, a, eval(), t0 + day);
    EXPECT_EQ(second.stat.m, 3);
    EXPECT_EQ(second.stat.low, t0);
    // The interval grows from its own last value: 4 to 6 days is a factor of 1.5, and 6 to 13.2
    // below one of 2.2. The due time counts from this attempt, not from the first.
    EXPECT_EQ(second.stat.intervalDays, 6.0);
    EXPECT_EQ(second.stat.nextAt, t0 + day + 6 * day);

    auto third = update_adaptive(second.stat, a, eval(), t0 + 2 * day);
    EXPECT_EQ(third.stat.m, 4);
    EXPECT_EQ(third.stat.stage().value(), 5);
    EXPECT_EQ(third.stat.intervalDays, 13.2);
    // At level 4 the record has an interval but no due time.
    EXPECT_FALSE(third.stat.nextAt);
    EXPECT_FALSE(third.result.next_at);
    EXPECT_EQ(third.stat.n, 3);
    EXPECT_EQ(third.stat.h.size(), 3u);
}

TEST(Grading, LevelRules) {
    struct Case {
        const char *name;
        Stat old;
        Attempt a;
        std::int32_t m;
        bool low; // present afterwards
        double interval;
        double d;
    };
    // A record on level 3 with a low time, so a case can show whether that time survives the
    // attempt.
    Stat at3;
    at3.n = 4;
    at3.m = 3;
    at3.d = 0.2;
    at3.low = t0 - day;
    Stat at0;
    at0.n = 1;
    Stat at4 = at3;
    at4.m = 4;
    const Attempt steady0 = attempt(31, 10000, 0, 0, 200, 3600);
    const Attempt clean3 = attempt(31, 10000, 3, 0, 200);
    const Attempt slow3 = attempt(31, 10000, 3, 0, 400);
    const Attempt struggle = attempt(31, 10000, 0, 2, 200);
    const Attempt slip = attempt(31, 10000, 3, 1, 200);
    const Attempt shown = attempt(31, 10000, 5, 1, 200);
    // A struggle drops one level, but not below 1, and clears low. Success with some help lifts to
    // level 2 and leaves a higher level alone. An error costs a level below the full hint, but
    // none at hint 5, where the text was shown.
    const Case cases[] = {
        {"struggle at level 3", at3, struggle, 2, false, 0.5, 0.44},
        {"struggle at level 0", at0, struggle, 1, false, 0.5, 0.3},
        {"steady without hint", at0, steady0, 3, true, 2, 0.06},
        {"fluent at low hint", at0, clean3, 2, false, 2, 0.015},
        {"steady at low hint", at0, slow3, 2, false, 1, 0.06},
        {"low hint keeps a higher level", at4, clean3, 4, true, 2, 0.155},
        {"an error below full hint", at3, slip, 2, false, 1, 0.29},
        {"an error at full hint", at4, shown, 4, true, 1, 0.29},
        {"levels read from a document saturate", make_stat(i32max, i32min), struggle, 1, false, 0.5,
         0.3},
        {"", make_stat(i32max, i32max), clean3, 4, false, 2, 0.015},
    };
    for (const auto &c : cases) {
        auto [s, r] = update_adaptive(c.old, c.a, eval(), t0);
        EXPECT_EQ(s.m, c.m) << c.name;
        EXPECT_EQ(s.low.has_value(), c.low) << c.name;
        EXPECT_EQ(s.intervalDays, c.interval) << c.name;
        EXPECT_DOUBLE_EQ(s.d, c.d) << c.name;
        // The counter stays at its maximum; adding 1 there would overflow, in the test as well.
        EXPECT_EQ(s.n, c.old.n == i32max ? i32max : c.old.n + 1) << c.name;
        EXPECT_EQ(s.nextAt.has_value(), s.m < 4) << c.name;
    }
}

TEST(Grading, HistoryKeepsTheNewest) {
    // A copy, so that memKeep can be changed below without touching the shared settings.
    Evaluation e = eval();
    std::optional<Stat> s;
    for (int i = 0; i < 13; ++i)
        s = update_adaptive(s, attempt(5, 1000, 5), e, t0 + i).stat;
    // Thirteen sightings at t0 to t0 + 12 with room for 12: the one at t0 falls out and the newest
    // stays last.
    ASSERT_EQ(s->h.size(), 12u);
    EXPECT_EQ(s->h.front().at, t0 + 1);
    EXPECT_EQ(s->h.back().at, t0 + 12);

    e.memKeep = 0;
    // With nothing to keep, the sightings already stored go too, along with the new one.
    EXPECT_TRUE(update_adaptive(s, attempt(5, 1000, 5), e, t0).stat.h.empty());

    // Optional sighting fields only when measured.
    const Seen quick = update_adaptive({}, attempt(5, 150, 5, 0, 180, 0), eval(), t0).stat.h[0];
    EXPECT_EQ(quick.ms, 150);
    EXPECT_FALSE(quick.firstMs);
    EXPECT_FALSE(quick.wpm);
}

// The new baseline is 0.85 of the old plus 0.15 of the sample. 31 characters in 6000 ms are 300
// cpm, so 200 becomes 170 + 45 = 215. The sample is held between 60 and 650. Attempts that teach
// nothing return the old value, though an unusable one still becomes 180.
TEST(Grading, Baseline) {
    struct Case {
        std::int32_t chars, hint, errors;
        bool skipped;
        double baseline, ms, expected;
    };
    const Case cases[] = {
        {31, 5, 1, false, 200, 6000, 215.0},
        {31, 3, 1, false, 200, 6000, 200}, // the text was not shown
        {31, 5, 2, false, 200, 6000, 200}, // too many errors
        {31, 5, 0, true, 200, 6000, 200},  // skipped
        {3, 5, 0, false, 200, 6000, 200},  // too short
        {31, 5, 0, false, 200, 299, 200},  // too quick to measure
        {31, 5, 0, false, 0, 6000, 198.0}, // learns from the default
        {31, 5, 0, false, 0, 100, 180},    // a baseline of 0 becomes the default anyway
        {31, 5, 0, false, -3, 100, 180},
        {31, 5, 0, false, nan, 6000, 198.0},
        {31, 5, 0, false, inf, 100, 180},
        {31, 5, 0, false, 200, 1000, 267.5},  // sample limited to 650
        {31, 5, 0, false, 200, 60000, 179.0}, // and to 60
        {31, 5, 0, false, 200, inf, 179.0},
        {31, 5, 0, false, 1e308, 6000, 0.85e308},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(
            update_baseline(c.chars, c.hint, c.errors, c.skipped, eval(), c.baseline, c.ms),
            c.expected)
            << c.chars << " " << c.hint << " " << c.baseline << " " << c.ms;
}

SegState seg_of(std::string_view text, double typing_ms, std::set<std::size_t> wrong = {},
                std::uint32_t errs = 0) {
    SegState s;
    s.text = text;
    // The parameter does not hide the namespace: a name before :: is looked up among namespaces
    // and types, not variables.
    s.graphemes = text::graphemes(text);
    s.words = text::word_ranges(s.graphemes);
    s.typing_ms = typing_ms;
    s.first_key_ms = 800;
    s.max_gap_ms = 400;
    // Positions count graphemes, as the word ranges do. They are separate from errs, the total for
    // the whole segment.
    s.wrong_positions = std::move(wrong);
    s.errs = errs;
    s.done = true;
    return s;
}

TEST(Grading, RecordSegmentWithWords) {
    MemoryDocument memory;
    double baseline = 0;
    // Position 5 is the u of "up", so that word gets one error and "look" none, while the item
    // takes the total of 2.
    const SegState seg = seg_of("look up", 7000, {5}, 2);
    const FluencyResult r = record_seg(memory, baseline, seg, "look-up#1", t0, HintLevel(3),
                                       HintLevel(1), true, eval());
    ASSERT_EQ(memory.size(), 3u);
    const Stat &look = memory.at("w:look");
    const Stat &up = memory.at("w:up");
    const Stat &item = memory.at("look-up#1");
    // The space counts in the seven characters: 4/7 and 2/7 of the typing time.
    EXPECT_EQ(look.h[0], (Seen{t0, 5, 0, false, 4000, 800, 9}));
    // The first-key time belongs to the first word, so this one has none. One gap in 2000 ms is 30
    // cpm, or 6 wpm.
    EXPECT_EQ(up.h[0], (Seen{t0, 5, 1, false, 2000, {}, 6}));
    EXPECT_EQ(item.h[0], (Seen{t0, 5, 2, false, 7000, 800, 10}));
    EXPECT_EQ(look.lastGrade, "steady");
    EXPECT_EQ(up.lastGrade, "slip");
    EXPECT_EQ(item.lastGrade, "struggle");
    EXPECT_EQ(r.grade, Grade::Struggle);
    // Graded against 80 cpm, learnt from 180: 51.4 cpm is taken as 60.
    EXPECT_DOUBLE_EQ(r.speed_ratio, (6.0 / (7000.0 / 60000)) / 80);
    EXPECT_EQ(baseline, 180); // two errors: nothing learnt
    // The next hint after a struggle at the full hint, which HintLevel(3) is stored as; it cannot
    // rise above 5.
    EXPECT_EQ(item.targetHint, 5);

    // Words only when asked; without a reference nothing is stored.
    MemoryDocument none;
    // One gap in 200 ms is 300 cpm, 1.5 times this baseline, hence the fluent grade below.
    double b = 200;
    const FluencyResult alone = record_seg(none, b, seg_of("go", 200), std::nullopt, t0,
                                           HintLevel(3), HintLevel(0), false, eval());
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(alone.grade, Grade::Fluent);
    EXPECT_EQ(alone.interval_days, 1); // fluent at the full hint: the default interval
    EXPECT_EQ(b, 200);                 // two characters teach nothing

    // An existing record moves on.
    record_seg(memory, baseline, seg_of("look up", 3000), "look-up#1", t0 + day, HintLevel(3),
               HintLevel(1), false, eval());
    EXPECT_EQ(memory.at("look-up#1").n, 2);
    // No words were asked for this time, so their records stay as they were.
    EXPECT_EQ(memory.at("w:look").n, 1);
    // Six gaps in 3000 ms are 120 cpm, so the baseline becomes 153 + 18 = 171.
    EXPECT_DOUBLE_EQ(baseline, 180 * 0.85 + 0.15 * 120);
}

// Every double a record holds, for checking that none is NaN or infinite.
std::vector<double> doubles(const Stat &s) {
    // Braces make a list of one value; parentheses would ask for a length instead.
    std::vector<double> out{s.d};
    for (const auto &o : {s.low, s.fluency, s.nextAt, s.intervalDays})
        if (o)
            out.push_back(*o);
    for (const Seen &seen : s.h)
        out.push_back(seen.at);
    return out;
}

TEST(Grading, ResultsStayFiniteAndSaveable) {
    const double big = std::numeric_limits<double>::max();
    struct Case {
        const char *name;
        Stat old;
        double now, baseline, typing_ms, first_key_ms;
    };
    // Extremes that plain arithmetic would spoil: growing the largest double by any factor above
    // 1, or turning it from days into milliseconds, gives infinity, and NaN spreads through every
    // sum.
    const Case cases[] = {
        {"NaN clock", {}, nan, 180, 2000, 300},
        {"infinite clock", make_stat(1, 2, 0, 0.0), inf, 180, 2000, 300},
        {"negative infinite clock", make_stat(1, 2, 0, 0.0), -inf, 180, 2000, 300},
        {"zero baseline and duration", {}, t0, 0, 0, 0},
        {"negative duration", {}, t0, 180, -5000, -100},
        {"NaN durations and baseline", {}, t0, nan, nan, nan},
        {"infinite durations", {}, t0, inf, inf, inf},
        {"huge interval", make_stat(1, 2, 0, t0 - day, {}, big), t0, 180, 2000, 300},
        {"huge mastered interval", make_stat(1, 2, 0, -big, {}, big), t0, 180, 2000, 300},
        {"huge difficulty and fluency", make_stat(3, 0, big, {}, -big), t0, 180, 2000, 300},
        {"negative huge difficulty", make_stat(3, 0, -big, {}, big), t0, 180, 2000, 300},
        {"counters at the edges", make_stat(i32max, i32min, 0, {}, {}, {}, i32min), t0, 180, 2000,
         300},
    };
    for (const auto &c : cases) {
        // The record is stored under the reference passed below, so the attempt updates it instead
        // of starting afresh.
        MemoryDocument memory{{"it", c.old}};
        double baseline = c.baseline;
        SegState seg = seg_of("take off", c.typing_ms);
        seg.first_key_ms = c.first_key_ms;
        seg.max_gap_ms = c.first_key_ms;
        const FluencyResult r = record_seg(memory, baseline, seg, "it", c.now, HintLevel(0),
                                           HintLevel(0), true, eval());
        // No due time is a valid result, so it is checked as 0.
        for (double v : {r.cpm, r.speed_ratio, r.fluency_score, r.interval_days, baseline,
                         r.next_at.value_or(0)})
            EXPECT_TRUE(std::isfinite(v)) << c.name << ": " << v;
        // The two words of the segment are in the memory as well, so their records are checked
        // along with the item.
        for (const auto &[key, stat] : memory)
            for (double v : doubles(stat))
                EXPECT_TRUE(std::isfinite(v)) << c.name << " " << key << ": " << v;
        // The document is written and read back as it is.
        EXPECT_EQ(read_memory_document(write_memory_document(memory)), memory) << c.name;
    }

    // A NaN clock counts as 0.
    auto nan_clock = update_adaptive(std::nullopt, attempt(11, 2000, 0), eval(), nan).stat;
    // With the clock at 0, the first interval of 4 days is also the due time.
    EXPECT_EQ(nan_clock.low, 0.0);
    EXPECT_EQ(nan_clock.nextAt, 4 * day);
}

TEST(Grading, ReviewHint) {
    auto stat = [](std::int32_t n, std::int32_t m, double d, std::optional<std::int32_t> target) {
        Stat s;
        s.n = n;
        s.m = m;
        s.d = d;
        s.targetHint = target;
        return s;
    };
    // A record never seen (n = 0) is treated like a missing one, so the target of "new" is
    // ignored. Otherwise a stored target decides, brought to the shorter scale: 3 becomes 2, and
    // an oversized one 3. Without a target, level and difficulty decide.
    const MemoryDocument memory{
        {"new", stat(0, 3, 0, 5)},
        {"target", stat(2, 3, 0, 3)},
        {"low target", stat(2, 3, 0, 0)},
        {"hard", stat(2, 4, 0.6, {})},
        {"young", stat(2, 1, 0, {})},
        {"m3 hard", stat(2, 3, 0.25, {})},
        {"m3 easy", stat(2, 3, 0.1, {})},
        {"m2 hard", stat(2, 2, 0.35, {})},
        {"m2 easy", stat(2, 2, 0.1, {})},
        {"m4", stat(2, 4, 0.1, {})},
        {"odd target", stat(2, 4, 0.1, i32max)},
    };
    struct Case {
        const char *ref;
        int hint, expected;
    };
    // The number passed in is a lower limit: "m3 easy" needs no hint by itself, but gives 2 when 2
    // is asked for.
    const Case cases[] = {
        {nullptr, 0, 2},   {"missing", 0, 2},    {"new", 0, 2},     {"target", 0, 2},
        {"target", 3, 3},  {"low target", 1, 1}, {"hard", 0, 3},    {"young", 0, 3},
        {"m3 hard", 0, 1}, {"m3 easy", 0, 0},    {"m3 easy", 2, 2}, {"m2 hard", 0, 2},
        {"m2 easy", 0, 1}, {"m4", 0, 0},         {"m4", 2, 2},      {"odd target", 0, 3},
    };
    for (const auto &c : cases) {
        // A null name must become an empty optional, as a string_view cannot be built from a null
        // pointer.
        std::optional<std::string_view> ref;
        if (c.ref)
            ref = c.ref;
        EXPECT_EQ(review_hint(memory, ref, HintLevel(c.hint)).value(), c.expected)
            << (c.ref ? c.ref : "(none)") << " " << c.hint;
    }
}

} // namespace
} // namespace qw
