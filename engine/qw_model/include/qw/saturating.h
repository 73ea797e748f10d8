#pragma once

// Arithmetic for counters and times that come from documents: values read from JSON may sit at
// the edge of their type, so sums saturate instead of overflowing, and doubles (which may be
// NaN or infinite) become integers only through these checked conversions.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace qw {

template <std::integral I> constexpr I sat_add(I a, I b) {
    I r{};
    if (!__builtin_add_overflow(a, b, &r))
        return r;
    if constexpr (std::is_signed_v<I>)
        return b < 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
    else
        return std::numeric_limits<I>::max();
}

template <std::integral I> constexpr I sat_sub(I a, I b) {
    I r{};
    if (!__builtin_sub_overflow(a, b, &r))
        return r;
    if constexpr (std::is_signed_v<I>)
        return b > 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
    else
        return I{0};
}

template <std::integral I> constexpr I sat_mul(I a, I b) {
    I r{};
    if (!__builtin_mul_overflow(a, b, &r))
        return r;
    if constexpr (std::is_signed_v<I>)
        return ((a < 0) != (b < 0)) ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max();
    else
        return std::numeric_limits<I>::max();
}

// Truncates toward zero into I's range: NaN gives 0, out-of-range values and infinities the
// nearest bound.
template <std::integral I> I saturating_cast(double v) {
    if (std::isnan(v))
        return I{0};
    // Both bounds are exact powers of two (or zero) as doubles, so the comparisons are exact.
    constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
    constexpr double hi_excl = static_cast<double>(std::numeric_limits<I>::max() / 2 + 1) * 2.0;
    if (v <= lo)
        return std::numeric_limits<I>::min();
    if (v >= hi_excl)
        return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// An integer of another type limited to I's range.
template <std::integral I, std::integral From> constexpr I saturating_cast(From v) {
    if (std::cmp_less(v, std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    if (std::cmp_greater(v, std::numeric_limits<I>::max()))
        return std::numeric_limits<I>::max();
    return static_cast<I>(v);
}

// Rounds half away from zero, then saturates as saturating_cast does.
template <std::integral I> I saturating_round(double v) {
    return saturating_cast<I>(std::round(v));
}

} // namespace qw
