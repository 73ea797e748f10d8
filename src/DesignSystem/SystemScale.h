#pragma once
// The UI scale factor: the system's text size and the learner's scale preference turned into
// the one factor every screen multiplies its sizes by.

namespace designsystem::SystemScale {

// Body size in points at which the factor is 1.
inline constexpr double kBaseBodySize = 13;

// `scaledMetricBody`: the body size scaled by the system's text-size setting (13 when the
// system has none); `userPercent`: the learner's preference, 0 or less meaning 100 %;
// `systemBodySize`: the system's body text size. Each size counts as at least 0.85 × 13. The
// scaled metric decides when it is more than 1 % away from 13, else the system body size.
double effective(double scaledMetricBody, int userPercent, double systemBodySize);
// The same with the system body size read from the desktop (systemBodySize()).
double effective(double scaledMetricBody, int userPercent);

// The desktop's body size in the program's points: its general font from 10 to 11 pt (the
// defaults of the common desktops) is 13; a smaller or larger font scales from those ends.
double systemBodySize();
double bodySizeForDesktopPoints(double points);

} // namespace designsystem::SystemScale
