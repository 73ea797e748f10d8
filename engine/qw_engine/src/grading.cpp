/*
 * Turns the timing and errors of a typing attempt into a grade, a score and a next hint, and folds
 * them into the stored record of a word or item. evaluate() judges one attempt alone;
 * update_adaptive() calls it and derives the new difficulty, level and due time; record_seg()
 * builds attempts from a typed segment and stores the results. review_hint() later reads such a
 * record to choose a hint. Hints are compared on the legacy scale, which rises after a struggle.
 */
#include "qw/grading.h"

#include "qw/record_time.h"
#include "qw/saturating.h"
#include "qw/text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qw {

namespace {

constexpr double day_ms = 86'400'000.0;
constexpr double min_baseline = 80;
// Every time is kept inside the records' range.
constexpr double max_time_ms = kMaxRecordTimeMs;
constexpr double max_interval_days = max_time_ms / day_ms;

// Values from documents and callers may be huge; multiplying them by 10^k must not overflow,
// and values that large have no fraction to round anyway.
double round_to(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = v * scale;
    if (!std::isfinite(scaled))
        return v;
    return std::round(scaled) / scale;
}

double finite_or(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// NaN counts as `nan_value`; everything else is limited to [lo, hi].
double bounded(double v, double lo, double hi, double nan_value) {
    return std::isnan(v) ? nan_value : std::clamp(v, lo, hi);
}

double clamp01(double v) {
    return bounded(v, 0.0, 1.0, 0.0);
}

double time_of(double now) {
    return bounded(now, -max_time_ms, max_time_ms, 0.0);
}

// NaN, infinite and low baselines all become 80, so the speed ratio never divides by zero or a
// tiny number.
double grading_baseline(double baseline) {
    return std::isfinite(baseline) && baseline > min_baseline ? baseline : min_baseline;
}

// Fluent steps down quickly but not under the target: with target 0, hint 5 goes to 3, 3 to 1 and
// 1 to 0. Steady and Slip hold or rise to the target, except that Steady takes 5 to 4. Struggle
// adds one, or two from three errors on, up to 5.
std::int32_t next_hint_of(Grade g, std::int32_t h, std::int32_t target, std::int32_t errors) {
    const std::int32_t t = std::clamp(target, 0, 5);
    switch (g) {
    case Grade::Fluent:
        return h <= 1 ? t : h <= 3 ? std::max(t, 1) : std::max(t, 3);
    case Grade::Steady:
        return h == 5 ? 4 : std::max(h, t);
    case Grade::Slip:
        return std::max(h, t);
    case Grade::Struggle:
        break;
    }
    return std::min(sat_add(h, errors >= 3 ? 2 : 1), 5);
}

// The value that update_adaptive() pulls the stored difficulty towards. Help counts against the
// learner: a fluent attempt gives 0 at hint 1 but 0.15 at hint 4.
double difficulty_target(Grade g, std::int32_t h) {
    switch (g) {
    case Grade::Fluent:
        return h >= 4 ? 0.15 : h >= 2 ? 0.05 : 0.0;
    case Grade::Steady:
        return h >= 4 ? 0.35 : 0.2;
    case Grade::Slip:
        return 0.5;
    case Grade::Struggle:
        break;
    }
    return 1.0;
}

} // namespace

std::string_view as_str(Grade g) {
    switch (g) {
    case Grade::Fluent:
        return "fluent";
    case Grade::Steady:
        return "steady";
    case Grade::Slip:
        return "slip";
    case Grade::Struggle:
        break;
    }
    return "struggle";
}

Attempt Attempt::v2(std::int32_t characters, HintLevel hint, std::int32_t errors, bool skipped,
                    HintLevel target, double typing_ms, double first_key_ms, double max_gap_ms,
                    double baseline_cpm) {
    Attempt a;
    a.typing_ms = typing_ms;
    a.first_key_ms = first_key_ms;
    a.max_gap_ms = max_gap_ms;
    a.baseline_cpm = baseline_cpm;
    a.characters = characters;
    a.hint = hint.to_legacy();
    a.errors = errors;
    a.target = target.to_legacy();
    a.skipped = skipped;
    return a;
}

// Uses no history. The interval and due time set here are placeholders that update_adaptive()
// replaces.
FluencyResult evaluate(const Attempt &a, const Evaluation &e) {
    FluencyResult r;
    const double base = grading_baseline(a.baseline_cpm);
    const std::int32_t h = a.hint;
    const std::int32_t errors = std::max(a.errors, 0);

    // The baseline stands in, with a ratio of 1, when the attempt is too short to measure.
    // Otherwise n characters have n - 1 gaps: 11 characters in 3,000 ms give 10 / 0.05 = 200 per
    // minute.
    r.cpm = base;
    if (a.characters >= 2 && a.typing_ms >= 200)
        r.cpm = bounded((a.characters - 1.0) / (a.typing_ms / 60'000.0), 30, 700, 30);
    r.speed_ratio = r.cpm / base;

    double score = 0;
    if (a.skipped) {
        r.grade = Grade::Struggle;
        r.next_hint = std::min(sat_add(h, 2), 5);
    } else {
        const bool hesitant =
            a.first_key_ms > e.firstKeyHesitationMs || a.max_gap_ms > e.interKeyHesitationMs;
        // One error is a Slip only at hint 2 or more without hesitation, otherwise already a
        // Struggle. Speed decides only between Steady and Fluent.
        if (errors > 1)
            r.grade = Grade::Struggle;
        else if (errors == 1)
            r.grade = h < 2 || hesitant ? Grade::Struggle : Grade::Slip;
        else
            r.grade =
                r.speed_ratio < e.fluentRatioFloor || hesitant ? Grade::Steady : Grade::Fluent;

        // The speed part is capped at 1 before hesitation scales it and at most three penalties
        // are taken off. With a cap ratio of 1.25 and a penalty of 0.1, a ratio of 1.0 with one
        // error gives 0.8 - 0.1 = 0.7.
        score = std::min(r.speed_ratio / e.weights.speedCapRatio, 1.0);
        if (hesitant)
            score *= e.weights.hesitationFactor;
        score = clamp01(score - std::min(errors, 3) * e.weights.errPenalty);
        r.next_hint = next_hint_of(r.grade, h, a.target, errors);
    }

    r.wpm = saturating_round<std::int32_t>(r.cpm / 5);
    const std::string_view grade = as_str(r.grade);
    r.requeue = std::find(e.requeueOnGrades.begin(), e.requeueOnGrades.end(), grade) !=
                e.requeueOnGrades.end();
    r.fluency_score = round_to(score, 3);
    r.interval_days = 1.0;
    r.next_at.reset();
    return r;
}

AdaptiveUpdate update_adaptive(const std::optional<Stat> &old, const Attempt &a,
                               const Evaluation &e, double now_in) {
    const double now = time_of(now_in);
    Stat s = old.value_or(Stat{});
    FluencyResult r = evaluate(a, e);
    const std::int32_t h = a.hint;
    const std::int32_t errors = std::max(a.errors, 0);
    const double alpha = e.memAlpha;
    const MasteryTransitions &t = e.masteryTransitions;
    const bool clean = !a.skipped && errors == 0;
    const double i0 = s.intervalDays.value_or(1.0);

    const double target = difficulty_target(r.grade, h);
    // The first attempt takes the target itself, so this must run before n is raised. Later ones
    // move by alpha: from 0.5 towards 0.15 with alpha 0.2 gives 0.43.
    s.d = round_to(finite_or(s.n > 0 ? s.d + (target - s.d) * alpha : target, target), 3);
    const double score = r.fluency_score;
    s.fluency = round_to(
        finite_or(s.fluency ? *s.fluency + alpha * (score - *s.fluency) : score, score), 3);
    s.n = sat_add(s.n, 1);

    // Levels in 64 bits: a level read from a document may sit at the edge of its type.
    const std::int64_t m = s.m;
    // Stages in the settings count from 1, stored levels from 0.
    const std::int64_t no_hint = std::int64_t{t.stageNoHint} - 1;
    const std::int64_t floor = std::int64_t{t.stageFloor} - 1;
    std::int64_t m2 = 0;
    double interval = 0;
    // low keeps the time of the first clean success at hint 0 or 1, fluent or steady. Only a
    // fluent attempt at least memGapDays after it reaches the mastered level; earlier repeats
    // leave low alone, so the gap keeps running from that first success.
    if (clean && h <= 1 && r.grade == Grade::Fluent) {
        if (!s.low) {
            s.low = now;
            m2 = std::max(no_hint, m);
            interval = t.intervalFirstFluentDays;
        } else if (now - *s.low >= e.memGapDays * day_ms) {
            m2 = std::int64_t{t.stageMastered} - 1;
            interval = std::max(i0 * t.intervalMasteredFactor, t.intervalMasteredMinDays);
        } else {
            m2 = std::max(no_hint, m);
            interval = std::max(i0 * t.intervalFluentFactor, t.intervalFluentMinDays);
        }
    } else if (clean && h <= 1 && r.grade == Grade::Steady) {
        if (!s.low)
            s.low = now;
        m2 = std::max(no_hint, m);
        interval = t.intervalNoHintSteadyDays;
    } else if (clean && (h == 2 || h == 3)) {
        m2 = std::max(std::int64_t{t.stageLowHint} - 1, m);
        interval = r.grade == Grade::Fluent ? t.intervalLowHintFluentDays : t.intervalLowHintDays;
    } else if (r.grade == Grade::Struggle) {
        // Without low, mastery needs a new first success and a new full gap. The level drops by
        // one, say from 3 to 2, but not under the floor.
        s.low.reset();
        m2 = std::max(floor, m - 1);
        interval = t.intervalStruggleDays;
    } else if (!clean && h <= 3) {
        // Only a Slip at hint 2 or 3 gets here, as an error at a lower hint is a Struggle. It
        // costs the same level but gets the default interval.
        s.low.reset();
        m2 = std::max(floor, m - 1);
        interval = t.intervalDefaultDays;
    } else {
        m2 = std::max(floor, m);
        interval = t.intervalDefaultDays;
    }
    s.m = static_cast<std::int32_t>(std::clamp<std::int64_t>(m2, 0, 4));
    interval = round_to(bounded(interval, -max_interval_days, max_interval_days, 1.0), 2);
    s.intervalDays = interval;

    // Below the mastered level a due time is set: 2.5 days add 216,000,000 ms. A mastered record
    // has none, though its interval is kept.
    if (s.m < std::int64_t{t.stageMastered} - 1)
        s.nextAt = now + interval * day_ms;
    else
        s.nextAt.reset();

    s.targetHint = r.next_hint;
    s.lastGrade = std::string(as_str(r.grade));

    Seen seen;
    seen.at = now;
    seen.hint = h;
    seen.errs = errors;
    seen.skipped = a.skipped;
    if (a.typing_ms > 0)
        seen.ms = saturating_round<std::int32_t>(a.typing_ms);
    if (a.first_key_ms > 0)
        seen.firstMs = saturating_round<std::int32_t>(a.first_key_ms);
    // Under 200 ms, r.wpm only repeats the baseline, so no speed is stored.
    if (a.typing_ms >= 200)
        seen.wpm = r.wpm;
    s.h.push_back(seen);
    if (s.h.size() > e.memKeep)
        s.h.erase(s.h.begin(), s.h.end() - static_cast<std::ptrdiff_t>(e.memKeep));

    r.interval_days = interval;
    r.next_at = s.nextAt;
    return {std::move(s), r};
}

// Moves the baseline 15% of the way to a new sample: 21 characters in 4,000 ms sample 300, which
// takes 200 to 45 + 170 = 215. Short, skipped, low-hint or error-filled attempts give no sample,
// but a baseline that is not finite and positive is still replaced by the default.
double update_baseline(std::int32_t characters, std::int32_t hint, std::int32_t errors,
                       bool skipped, const Evaluation &e, double baseline, double typing_ms) {
    const double current =
        std::isfinite(baseline) && baseline > 0 ? baseline : e.defaultBaselineCpm;
    if (typing_ms >= 300 && characters >= 4 && errors <= 1 && hint >= 4 && !skipped) {
        const double sample = bounded((characters - 1.0) / (typing_ms / 60'000.0), 60, 650, 60);
        return round_to(finite_or(0.15 * sample + 0.85 * current, current), 1);
    }
    return current;
}

// Words and segment are all graded against the baseline as it was on entry, which is why it is
// updated last. Without item_ref the segment is graded as a first attempt and not stored. A word
// that occurs twice is updated twice, the second time from the first result.
FluencyResult record_seg(MemoryDocument &memory, double &baseline, const SegState &seg,
                         std::optional<std::string_view> item_ref, double now, HintLevel hint,
                         HintLevel lowest, bool words, const Evaluation &e) {
    const std::int32_t n =
        std::max<std::int32_t>(saturating_cast<std::int32_t>(seg.char_count()), 1);
    const std::int32_t hl = hint.to_legacy();
    const std::int32_t target = lowest.to_legacy();
    const double b0 = baseline;
    const std::int32_t seg_errs = saturating_cast<std::int32_t>(seg.errs);

    auto update = [&](const std::string &key, const Attempt &a) -> FluencyResult {
        auto it = memory.find(key);
        std::optional<Stat> old;
        if (it != memory.end())
            old = it->second;
        AdaptiveUpdate u = update_adaptive(old, a, e, now);
        memory.insert_or_assign(key, std::move(u.stat));
        return u.result;
    };

    if (words) {
        for (const text::WordRange &w : text::word_ranges(seg.graphemes)) {
            const std::size_t span = w.end > w.start ? w.end - w.start : 1;
            const auto length = saturating_cast<std::int32_t>(span);
            std::int32_t errs = 0;
            // Each wrong position counts once here, while seg.errs also counts repeats. A word at
            // [4, 9) takes positions 4 to 8.
            for (auto p = seg.wrong_positions.lower_bound(w.start);
                 p != seg.wrong_positions.end() && *p < w.end; ++p)
                errs = sat_add(errs, 1);
            // Typing time is shared out by length: 5 of 20 characters typed in 6,000 ms get 1,500.
            // Only a word at position 0 carries the first-key delay, but each carries the
            // segment's longest gap, so one long pause makes all its words hesitant.
            const Attempt a = Attempt{double(length) / n * seg.typing_ms,
                                      w.start == 0 ? seg.first_key_ms : 0.0,
                                      seg.max_gap_ms,
                                      b0,
                                      length,
                                      hl,
                                      errs,
                                      target,
                                      seg.skipped};
            update("w:" + text::slug(w.text), a);
        }
    }

    const Attempt a{seg.typing_ms, seg.first_key_ms, seg.max_gap_ms, b0, n, hl,
                    seg_errs,      target,           seg.skipped};
    FluencyResult r;
    if (item_ref)
        r = update(std::string(*item_ref), a);
    else
        r = update_adaptive(std::nullopt, a, e, now).result;

    baseline = update_baseline(n, hl, seg_errs, seg.skipped, e, b0, seg.typing_ms);
    return r;
}

// The result is never below the hint passed in, on the legacy scale. An item without a record or
// attempts starts at 3 or that hint, whichever is higher.
HintLevel review_hint(const MemoryDocument &memory, std::optional<std::string_view> item_ref,
                      HintLevel hint) {
    const std::int32_t b = hint.to_legacy();
    const Stat *s = nullptr;
    if (item_ref) {
        auto it = memory.find(std::string(*item_ref));
        if (it != memory.end())
            s = &it->second;
    }
    std::int32_t c = 0;
    if (s == nullptr || s->n <= 0) {
        c = 3;
    } else if (s->targetHint) {
        // update_adaptive() always stores this value, so the branches below serve only records
        // that lack it.
        const std::int32_t v = *s->targetHint;
        c = v < b ? b : std::min(v, 5);
    } else if (s->d >= 0.6 || s->m < 2) {
        c = 4;
    } else if (s->m == 3) {
        c = s->d >= 0.25 ? 2 : std::max(b, 1);
    } else if (s->m == 2) {
        c = s->d >= 0.35 ? 3 : 2;
    } else {
        c = b;
    }
    return next_hint_v2(std::max(c, b));
}

} // namespace qw
