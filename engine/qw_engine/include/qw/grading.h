#pragma once

// Adaptive grading of one finished typing segment: a grade from speed, hesitation and errors,
// the item's memory record moved on (difficulty, fluency, memory level, review interval and due
// time, the hint to use next, recent sightings), the records of each word of longer items under
// "w:<slug>", and the learner's baseline speed. Every number of the rules comes from the
// configuration's evaluation block.
//
// Units: speeds in characters per minute, times in milliseconds since 1970, intervals in days,
// hints on the 0..5 scale of memory records unless typed HintLevel.
//
// Nothing here fails, and no result is ever NaN or infinite, whatever the input: a baseline of
// 0 or less (or not finite) grades against 80 cpm and learns from the configured default; a
// zero or negative duration measures no speed; a NaN time counts as 0 and times are limited to
// +-8.64e15 ms; intervals to +-1e8 days; counters read from a memory document saturate.

#include "qw/levels.h"
#include "qw/memory.h"
#include "qw/study_config.h"
#include "qw/typing_kernel.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qw {

enum class Grade : std::uint8_t { Fluent, Steady, Slip, Struggle };

// "fluent", "steady", "slip", "struggle".
std::string_view as_str(Grade g);

// One typed turn to grade.
struct Attempt {
    double typing_ms = 0;
    double first_key_ms = 0;
    double max_gap_ms = 0;
    double baseline_cpm = 0;
    std::int32_t characters = 0;
    std::int32_t hint = 0; // 0..5 scale
    std::int32_t errors = 0;
    std::int32_t target = 0; // lowest hint allowed next, 0..5 scale
    bool skipped = false;

    // From engine hint levels, converted to the 0..5 scale.
    static Attempt v2(std::int32_t characters, HintLevel hint, std::int32_t errors, bool skipped,
                      HintLevel target, double typing_ms, double first_key_ms, double max_gap_ms,
                      double baseline_cpm);
};

struct FluencyResult {
    std::optional<double> next_at; // due time; absent once the item is at the top level
    double cpm = 0;
    double speed_ratio = 0;
    double fluency_score = 0; // 0..1, three decimals
    double interval_days = 1.0;
    std::int32_t wpm = 0;
    std::int32_t next_hint = 0; // 0..5 scale
    bool requeue = false;       // the grade is one the session clears again
    Grade grade = Grade::Struggle;

    HintLevel next_hint_v2() const { return qw::next_hint_v2(next_hint); }
};

// Grades one attempt; interval 1 day and no due time (update_adaptive fills them).
FluencyResult evaluate(const Attempt &a, const Evaluation &e);

struct AdaptiveUpdate {
    Stat stat;
    FluencyResult result;
};

// The record after one graded attempt at time `now`; a missing record starts empty.
AdaptiveUpdate update_adaptive(const std::optional<Stat> &old, const Attempt &a,
                               const Evaluation &e, double now);

// The baseline after a turn: learnt only from clean enough turns typed with the whole text shown
// (hint >= 4, at least 4 characters in at least 300 ms); otherwise the baseline, or the default
// when it is not above 0.
double update_baseline(std::int32_t characters, std::int32_t hint, std::int32_t errors,
                       bool skipped, const Evaluation &e, double baseline, double typing_ms);

// Grades a finished segment: with `words`, first each word's record under "w:<slug>", then the
// item's record (stored only with an item reference), then the baseline. Every attempt of the
// call is graded against the baseline on entry. Returns the item's result.
FluencyResult record_seg(MemoryDocument &memory, double &baseline, const SegState &seg,
                         std::optional<std::string_view> item_ref, double now, HintLevel hint,
                         HintLevel lowest, bool words, const Evaluation &e);

// The hint to start a review of the item with, never below `hint`.
HintLevel review_hint(const MemoryDocument &memory, std::optional<std::string_view> item_ref,
                      HintLevel hint);

} // namespace qw
