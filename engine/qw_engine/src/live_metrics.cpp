/*
 * Turns key presses and breaks into typing speed and accuracy. Each key adds a capped gap to the
 * active time and raises saturating counters, and one stateless function derives the rounded
 * figures from those totals. Replaying a recorded list of events runs through the same
 * accumulator, so live and recomputed figures share their arithmetic.
 */
#include "qw/live_metrics.h"

#include <algorithm>

#include "qw/saturating.h"

namespace qw {

double counted_gap(double now_ms, double last_ms) {
    const double d = now_ms - last_ms;
    // The negated test also gives 0 for a NaN difference, as well as for a clock that went
    // backwards.
    if (!(d > 0))
        return 0;
    return std::min(d, kMaxKeyGapMs);
}

MetricsSnapshot metrics_snapshot(double active_ms, std::uint32_t keys, std::uint32_t ok,
                                 std::uint32_t errs) {
    MetricsSnapshot m;
    const double minutes = active_ms / 60000.0;
    // Up to 1.8 seconds of active time the speeds keep their initial values, so nothing is divided
    // by zero or by a tiny span.
    if (minutes > 0.03) {
        // 50 correct keys in 60000 ms give 50 / 5 / 1 = 10.
        m.wpm = saturating_round<std::int32_t>(ok / 5.0 / minutes);
        m.raw_wpm = saturating_round<std::int32_t>(keys / 5.0 / minutes);
    }
    m.acc = keys > 0 ? saturating_round<std::int32_t>(ok * 100.0 / keys) : 100;
    m.keys = saturating_cast<std::int32_t>(keys);
    m.ok = saturating_cast<std::int32_t>(ok);
    m.errs = saturating_cast<std::int32_t>(errs);
    m.active_ms = active_ms;
    return m;
}

void LiveMetricsCache::on_key(bool correct, double now_ms) {
    if (has_last_key_)
        active_ms_ += counted_gap(now_ms, last_key_ms_);
    has_last_key_ = true;
    last_key_ms_ = now_ms;
    keys_ = sat_add(keys_, 1u);
    if (correct)
        ok_ = sat_add(ok_, 1u);
    else
        errs_ = sat_add(errs_, 1u);
}

MetricsSnapshot LiveMetricsCache::snapshot() const {
    return metrics_snapshot(active_ms_, keys_, ok_, errs_);
}

MetricsSnapshot LiveMetricsCache::recompute(const std::vector<KeyEvent> &events) {
    LiveMetricsCache c;
    for (const KeyEvent &e : events) {
        if (e.kind == KeyEvent::Kind::Break)
            c.forget_last_key();
        else
            c.on_key(e.kind == KeyEvent::Kind::Correct, e.at_ms);
    }
    return c.snapshot();
}

} // namespace qw
