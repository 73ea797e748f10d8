#pragma once

// A point in time as the saved state writes it: seconds since 2001-01-01 00:00:00 UTC.

#include <compare>

namespace masteryv2 {

struct Date {
    // Seconds from 1970-01-01 to 2001-01-01 (UTC).
    static constexpr double kReferenceToUnix = 978307200.0;

    double sinceReference = 0; // seconds since 2001-01-01 00:00:00 UTC, fractions allowed

    static Date now();
    static Date fromUnixSeconds(double s) { return {s - kReferenceToUnix}; }
    static Date fromUnixMs(double ms) { return {ms / 1000.0 - kReferenceToUnix}; }
    double unixSeconds() const { return sinceReference + kReferenceToUnix; }
    double unixMs() const { return unixSeconds() * 1000.0; }

    auto operator<=>(const Date &) const = default;
};

} // namespace masteryv2
