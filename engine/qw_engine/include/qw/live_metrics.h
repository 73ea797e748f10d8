#pragma once

// Running typing speed and accuracy of a study session: a few counters updated in constant time
// per judged key, the snapshot computed from them on demand.

#include <cstdint>
#include <vector>

#include "qw/study_records.h"

namespace qw {

// Pauses between keys count at most this long.
inline constexpr double kMaxKeyGapMs = 5000.0;

// The pause between two key times as counted: 0 when negative (or not a number), at most 5 s.
double counted_gap(double now_ms, double last_ms);

// Speed and accuracy from active time and counters; speeds stay 0 until more than 0.03 minutes
// of typing, five characters count as one word, accuracy is 100 before any key.
MetricsSnapshot metrics_snapshot(double active_ms, std::uint32_t keys, std::uint32_t ok,
                                 std::uint32_t errs);

class LiveMetricsCache {
public:
    struct KeyEvent {
        enum class Kind : std::uint8_t { Correct, Wrong, Break };
        double at_ms = 0;
        Kind kind = Kind::Correct;
    };

    void on_key(bool correct, double now_ms);
    // At step entry: the next key starts no pause.
    void forget_last_key() { has_last_key_ = false; }
    MetricsSnapshot snapshot() const;

    // The snapshot of a fresh cache fed with these events in order.
    static MetricsSnapshot recompute(const std::vector<KeyEvent> &events);

private:
    bool has_last_key_ = false;
    double last_key_ms_ = 0;
    double active_ms_ = 0;
    std::uint32_t keys_ = 0;
    std::uint32_t ok_ = 0;
    std::uint32_t errs_ = 0;
};

} // namespace qw
