/*
 * Checks the typing metrics computed from a list of timed key events, and from ready totals at the
 * extremes. Active time is the sum of the gaps between keys; speeds derive from it, accuracy from
 * the key counts alone.
 */
#include "qw/live_metrics.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace qw;
using K = LiveMetricsCache::KeyEvent::Kind;

TEST(LiveMetrics, Snapshots) {
    struct Case {
        const char *name;
        std::vector<LiveMetricsCache::KeyEvent> events;
        MetricsSnapshot want; // wpm, raw_wpm, acc, keys, ok, errs, active_ms
    } cases[] = {
        {"fresh", {}, {0, 0, 100, 0, 0, 0, 0}},
        {"three correct keys over 2 s",
         {{0, K::Correct}, {1000, K::Correct}, {2000, K::Correct}},
         {18, 18, 100, 3, 3, 0, 2000}},
        {"exactly 0.03 minutes is not enough",
         {{0, K::Correct}, {1800, K::Correct}},
         {0, 0, 100, 2, 2, 0, 1800}},
        {"just over 0.03 minutes",
         {{0, K::Correct}, {1801, K::Correct}},
         {13, 13, 100, 2, 2, 0, 1801}},
        {"a long pause counts 5 s",
         {{0, K::Correct}, {12000, K::Correct}},
         {5, 5, 100, 2, 2, 0, 5000}},
        {"a key back in time adds nothing",
         {{5000, K::Correct}, {1000, K::Wrong}},
         {0, 0, 50, 2, 1, 1, 0}},
        {"accuracy rounds half away from zero",
         {{0, K::Correct}, {100, K::Correct}, {200, K::Wrong}},
         {0, 0, 67, 3, 2, 1, 200}},
        {"a break starts no pause",
         {{0, K::Correct}, {1000, K::Correct}, {0, K::Break}, {9000, K::Correct}},
         {0, 0, 100, 3, 3, 0, 1000}},
        {"not-a-number times add nothing",
         {{0, K::Correct}, {std::nan(""), K::Correct}, {3000, K::Wrong}},
         {0, 0, 67, 3, 2, 1, 0}},
    };
    // Five keys make a word: three in 2000 ms are 0.6 words in 0.0333 minutes, or 18 wpm. A break
    // is not counted as a key, and the gap across it is dropped. A not-a-number time voids the
    // gaps on both sides of it.
    for (const auto &c : cases)
        EXPECT_EQ(LiveMetricsCache::recompute(c.events), c.want) << c.name;
}

TEST(LiveMetrics, SpeedsSaturate) {
    constexpr auto u32max = std::numeric_limits<std::uint32_t>::max();
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    // The key count is above the signed 32-bit maximum and the speed further still, so both must
    // clamp instead of wrapping.
    const MetricsSnapshot m = metrics_snapshot(2000, u32max, u32max, 0);
    EXPECT_EQ(m.keys, i32max);
    EXPECT_EQ(m.wpm, i32max);
    EXPECT_EQ(m.acc, 100);
    // Infinite active time must give speed 0.
    EXPECT_EQ(metrics_snapshot(std::numeric_limits<double>::infinity(), 5, 5, 0).wpm, 0);
    EXPECT_EQ(metrics_snapshot(2000, 0, 0, 0).acc, 100);
}
