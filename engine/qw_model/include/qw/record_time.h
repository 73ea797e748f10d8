#pragma once

// Times in records: milliseconds since 1970, kept within +-8.64e15 ms (the widest range a
// date can hold), so that every record can be written and read back. A time that is not a
// finite number is not a time at all: callers refuse it before it reaches these functions.

#include "qw/core_error.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qw {

inline constexpr double kMaxRecordTimeMs = 8.64e15;

// `ms` limited to the records' range; NaN counts as 0.
inline double record_time(double ms) {
    return std::isnan(ms) ? 0.0 : std::clamp(ms, -kMaxRecordTimeMs, kMaxRecordTimeMs);
}

// A caller's time for a record: CoreError json when it is not a finite number, otherwise
// limited to the records' range.
inline double checked_record_time(double ms) {
    if (!std::isfinite(ms))
        throw CoreError::json("time is not a finite number");
    return record_time(ms);
}

// The next time after `ms` that a record can hold; the top of the range stays where it is.
inline double next_record_time(double ms) {
    return std::min(std::nextafter(record_time(ms), std::numeric_limits<double>::infinity()),
                    kMaxRecordTimeMs);
}

} // namespace qw
