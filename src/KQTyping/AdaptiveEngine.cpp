/*
 * Grades a typed segment and updates the learning statistics that schedule its next appearance.
 * evaluate() turns timings, errors and the hint level into a grade, a score and the next hint;
 * updateAdaptive() blends that into a Stat and sets the interval until the item is due.
 * recordSegAdaptive() applies this to each word if asked, then to the whole segment, and moves the
 * typing baseline last, so that everything in one segment is measured against the same speed.
 */
#include "KQTyping/AdaptiveEngine.h"

#include "Foundation/JsonRead.h"

#include <algorithm>
#include <cmath>

#include "KQTyping/Session.h"
#include "KQTyping/TypeText.h"

namespace kqtyping {

std::string_view rawValue(FluencyGrade grade) {
    switch (grade) {
    case FluencyGrade::fluent:
        return "fluent";
    case FluencyGrade::steady:
        return "steady";
    case FluencyGrade::slip:
        return "slip";
    case FluencyGrade::struggle:
        return "struggle";
    }
    return "steady";
}

std::optional<FluencyGrade> fluencyGradeFromRaw(std::string_view raw) {
    for (FluencyGrade g :
         {FluencyGrade::fluent, FluencyGrade::steady, FluencyGrade::slip, FluencyGrade::struggle})
        if (rawValue(g) == raw)
            return g;
    return std::nullopt;
}

void to_json(nlohmann::json &j, FluencyGrade grade) {
    j = std::string(rawValue(grade));
}

void from_json(const nlohmann::json &j, FluencyGrade &grade) {
    grade = foundation::json::readEnumWith(j, fluencyGradeFromRaw);
}

namespace AdaptiveEngine {
namespace {

constexpr double dayMs = 86'400'000.0;

// Zero, negative, infinite and NaN times give no value, so the sighting carries no time instead of
// a false one.
std::optional<std::int32_t> wholeMs(double ms) {
    if (!(ms > 0) || !std::isfinite(ms))
        return std::nullopt;
    return detail::saturatingInt32(detail::roundToInt(ms));
}

} // namespace

FluencyResult evaluate(std::int64_t charCount, std::int64_t hint, std::int64_t errs, bool skipped,
                       double typingMs, double firstKeyMs, double maxGapMs, double baselineCpm,
                       std::int64_t minHint) {
    // The floor of 80 also catches NaN and keeps the ratio below from dividing by zero.
    const double baseline = baselineCpm > 80 ? baselineCpm : 80;
    // With under 200 ms or fewer than two characters there is no usable measurement; the speed
    // then stays at the baseline and the ratio is 1.
    double speed = baseline;
    // N characters have N - 1 intervals between them: 11 characters in 6000 ms are 100 per minute.
    if (typingMs >= 200 && charCount >= 2)
        speed = std::clamp(double(charCount - 1) / (typingMs / 60000), 30.0, 700.0);
    FluencyResult r;
    r.cpm = speed;
    r.speedRatio = speed / baseline;
    const bool hesitant = firstKeyMs > firstKeyHesitationMs || maxGapMs > interKeyHesitationMs;

    // The order matters: a slow first key is judged before anything else, so even quick typing
    // after it is steady at best. A single error is a slip only with a hint of 2 or more and no
    // long gap; otherwise it is a struggle. Fluent needs no errors, no hesitation and enough
    // speed.
    if (firstKeyMs > firstKeyHesitationMs)
        r.grade = errs > 0 || skipped ? FluencyGrade::struggle : FluencyGrade::steady;
    else if (skipped || errs >= 2)
        r.grade = FluencyGrade::struggle;
    else if (errs == 1)
        r.grade = maxGapMs > interKeyHesitationMs || hint < 2 ? FluencyGrade::struggle
                                                              : FluencyGrade::slip;
    else if (maxGapMs > interKeyHesitationMs)
        r.grade = FluencyGrade::steady;
    else if (r.speedRatio >= fluentRatioFloor)
        r.grade = FluencyGrade::fluent;
    else
        r.grade = FluencyGrade::steady;

    // Full marks need 1.15 times the baseline, and hesitation costs 28 percent. A ratio of 0.92
    // gives 0.8, and one error brings that to 0.55. Errors past the third cost nothing more, and a
    // skipped item scores 0.
    double score = 0;
    if (!skipped) {
        double s = r.speedRatio / 1.15;
        if (s < 1)
            s = hesitant ? s * 0.72 : s;
        else
            s = hesitant ? 0.72 : 1.0;
        score = std::clamp(s - 0.25 * double(std::min<std::int64_t>(errs, 3)), 0.0, 1.0);
    }
    r.fluencyScore = detail::roundTo(score, 3);

    const std::int64_t base = std::clamp<std::int64_t>(minHint, 0, 5);
    // Fluent typing lowers the hint in steps, with a minimum hint of 0 from 4 to 3, then to 1,
    // then to 0. A struggle raises it by one, or by two when skipped or with three errors, and
    // stops at 5. Steady only brings a 5 down to 4.
    switch (r.grade) {
    case FluencyGrade::fluent:
        r.nextHint = hint <= 1   ? base
                     : hint <= 3 ? std::max<std::int64_t>(base, 1)
                                 : std::max<std::int64_t>(base, 3);
        break;
    case FluencyGrade::steady:
        r.nextHint = hint == 5 ? 4 : std::max(hint, base);
        break;
    case FluencyGrade::slip:
        r.nextHint = std::max(hint, base);
        break;
    case FluencyGrade::struggle:
        r.nextHint = std::min<std::int64_t>(hint + (skipped || errs >= 3 ? 2 : 1), 5);
        break;
    }
    // A word counts as five characters.
    r.wpm = detail::roundToInt(speed / 5);
    // Stands only when evaluate() is called alone; updateAdaptive() replaces it.
    r.intervalDays = 1.0;
    r.shouldRetry = r.grade == FluencyGrade::struggle;
    return r;
}

std::pair<Stat, FluencyResult> updateAdaptive(const std::optional<Stat> &old,
                                              std::int64_t charCount, std::int64_t hint,
                                              std::int64_t errs, bool skipped, double typingMs,
                                              double firstKeyMs, double maxGapMs,
                                              double baselineCpm, std::int64_t minHint, double at) {
    FluencyResult r = evaluate(charCount, hint, errs, skipped, typingMs, firstKeyMs, maxGapMs,
                               baselineCpm, minHint);
    Stat s = old.value_or(Stat{});
    const bool fluent = r.grade == FluencyGrade::fluent;

    // The value s.d is drawn towards: low for good typing with little hint, 1 for a struggle.
    double target = 1.0;
    switch (r.grade) {
    case FluencyGrade::fluent:
        target = hint <= 1 ? 0 : hint <= 3 ? 0.05 : 0.15;
        break;
    case FluencyGrade::steady:
        target = hint <= 3 ? 0.2 : 0.35;
        break;
    case FluencyGrade::slip:
        target = 0.5;
        break;
    case FluencyGrade::struggle:
        target = 1.0;
        break;
    }
    // The first sample is taken whole, later ones move s.d by 30 percent of the distance: 0.5 with
    // a target of 0.2 becomes 0.41. This reads s.n before it is incremented below.
    s.d = detail::roundTo(s.n > 0 ? s.d + (target - s.d) * 0.3 : target, 3);
    s.fluency = detail::roundTo(
        s.fluency ? *s.fluency + (r.fluencyScore - *s.fluency) * 0.3 : r.fluencyScore, 3);
    s.n = detail::saturatingIncrement(s.n);

    // Read before s.intervalDays is overwritten, since the growing intervals below multiply it.
    const double oldInterval = s.intervalDays.value_or(1.0);
    const bool clean = !skipped && errs == 0;
    double interval = 1.0;
    // Errors, a skip or a hint of 4 or more cannot earn a long interval. A struggle also drops a
    // level, forgets s.low and comes back in half a day.
    if (!clean || hint >= 4) {
        if (r.grade == FluencyGrade::struggle) {
            s.low.reset();
            s.m = detail::levelDown(s.m);
            interval = 0.5;
        } else if (!clean && hint <= 3) {
            s.low.reset();
            s.m = detail::levelDown(s.m);
        } else {
            // Reached without a struggle at a hint of 4 or 5. Here, as below, std::max lifts s.m
            // to a minimum and leaves a higher level alone.
            s.m = std::max<std::int64_t>(s.m, 1);
        }
    } else if (hint >= 2) {
        s.m = std::max<std::int64_t>(s.m, 2);
        interval = fluent ? 2.0 : 1.0;
    } else if (!fluent) {
        // s.low keeps the time of the first clean pass at a hint of 0 or 1, so later passes do not
        // move it.
        if (!s.low)
            s.low = at;
        s.m = std::max<std::int64_t>(s.m, 3);
        interval = 2.0;
    } else if (!s.low) {
        s.low = at;
        s.m = std::max<std::int64_t>(s.m, 3);
        interval = 4.0;
    } else if (at - *s.low >= Mem::gap) {
        // The top level needs a fluent pass at least Mem::gap after s.low; an old interval of 4
        // days then grows to 8.8. A fluent pass that comes sooner takes the branch below and gets
        // 6.
        s.m = 4;
        interval = std::max(oldInterval * 2.2, 7.0);
    } else {
        s.m = std::max<std::int64_t>(s.m, 3);
        interval = std::max(oldInterval * 1.5, 3.0);
    }
    interval = detail::roundTo(interval, 2);
    s.intervalDays = interval;
    // At level 4 no due time is set, though the interval is still stored. Times are in
    // milliseconds, so half a day adds 43,200,000.
    s.nextAt = s.m >= 4 ? std::nullopt : std::optional<double>(at + interval * dayMs);
    s.targetHint = r.nextHint;
    s.lastGrade = std::string(rawValue(r.grade));

    // A sighting keeps 32-bit counts; no session comes near their end.
    Seen seen{at,
              detail::saturatingInt32(hint),
              detail::saturatingInt32(errs),
              skipped,
              wholeMs(typingMs),
              wholeMs(firstKeyMs)};
    // Under 200 ms the speed is just the baseline, so no words per minute are recorded.
    if (typingMs >= 200)
        seen.setWpm(detail::saturatingInt32(r.wpm));
    detail::appendSighting(s, seen);

    r.intervalDays = interval;
    r.nextAt = s.nextAt;
    return {std::move(s), r};
}

double updateBaseline(double baseline, std::int64_t charCount, std::int64_t hint, std::int64_t errs,
                      bool skipped, double typingMs) {
    const double current = baseline > 0 ? baseline : defaultBaselineCpm;
    // Only text typed with a high hint, at most one error and enough characters and time moves the
    // baseline. Other input returns it unchanged, or the default when it was not positive.
    if (!(hint >= 4 && !skipped && errs <= 1 && charCount >= 4 && typingMs >= 300))
        return current;
    const double speed = double(charCount - 1) / (typingMs / 60000);
    const double sample = std::clamp(speed, 60.0, 650.0);
    // The new sample weighs 15 percent: with a baseline of 200, 21 characters in 4000 ms are 300
    // per minute and give 215.
    return detail::roundTo(0.85 * current + 0.15 * sample, 1);
}

FluencyResult recordSegAdaptive(std::map<std::string, Stat> &stats, double &baselineCpm,
                                const SegState &seg, std::int64_t hint, std::int64_t minHint,
                                bool updateWords, double at) {
    // At least 1, because the word shares below divide by it.
    const std::int64_t charCount = std::max<std::int64_t>(std::int64_t(seg.t.size()), 1);
    const double entry = baselineCpm;
    // Looks in the map on each call, so a word that occurs twice in the segment builds on its own
    // first update.
    auto existing = [&](const std::string &key) -> std::optional<Stat> {
        auto it = stats.find(key);
        return it != stats.end() ? std::optional<Stat>(it->second) : std::nullopt;
    };
    if (updateWords)
        for (const TypeText::WordRange &w : TypeText::wordRanges(seg.t)) {
            const std::string key = "w:" + TypeText::slug(w.text);
            const std::int64_t length = w.end - w.start;
            // Counts the error positions that fall inside this word; the end is exclusive.
            const auto errs = std::count_if(seg.bad.begin(), seg.bad.end(),
                                            [&](int p) { return p >= w.start && p < w.end; });
            // Typing time is shared out by length: a 5-character word in a 20-character segment
            // typed in 6000 ms gets 1500 ms. Only a word at position 0 carries the first-key
            // delay, while the longest gap applies to every word.
            stats[key] =
                updateAdaptive(existing(key), length, hint, errs, seg.skipped,
                               double(length) / double(charCount) * seg.typingMs,
                               w.start == 0 ? seg.firstKeyMs : 0, seg.maxGapMs, entry, minHint, at)
                    .first;
        }
    const std::optional<std::string> &ref = seg.seg.ref;
    // A segment without a ref is graded as if new; its result is returned but its Stat is not
    // stored.
    auto [stat, result] =
        updateAdaptive(ref ? existing(*ref) : std::nullopt, charCount, hint, seg.errs, seg.skipped,
                       seg.typingMs, seg.firstKeyMs, seg.maxGapMs, entry, minHint, at);
    if (ref)
        stats[*ref] = std::move(stat);
    baselineCpm = updateBaseline(entry, charCount, hint, seg.errs, seg.skipped, seg.typingMs);
    return result;
}

} // namespace AdaptiveEngine
} // namespace kqtyping
