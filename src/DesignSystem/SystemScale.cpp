/*
 * Turns two readings of the system's text size and the learner's percentage into one factor. The
 * percentage is applied after the floor, so a small one can bring the result below it.
 */
#include "DesignSystem/SystemScale.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace designsystem::SystemScale {

namespace {
constexpr double kFloor = 0.85;

// NaN fails the comparison and takes the floor too.
double atLeastFloor(double ratio) {
    return ratio >= kFloor ? ratio : kFloor;
}
} // namespace

double effective(double scaledMetricBody, int userPercent, double systemBodySize) {
    const double s = atLeastFloor(scaledMetricBody / kBaseBodySize);
    const double b = atLeastFloor(systemBodySize / kBaseBodySize);
    // With a metric of 13 the desktop decides: a 12 pt font counts as 13 * 12 / 11 = 14.18, so b
    // is 1.09, and 110 % gives 1.2.
    const double m = std::abs(s - 1) > 0.01 ? s : b;
    const double f = userPercent > 0 ? userPercent / 100.0 : 1.0;
    return f * m;
}

double effective(double scaledMetricBody, int userPercent) {
    return effective(scaledMetricBody, userPercent, systemBodySize());
}

double bodySizeForDesktopPoints(double points) {
    // Qt reports -1 for a font sized in pixels; NaN lands here too.
    if (!(points > 0))
        return kBaseBodySize;
    if (points < 10)
        return kBaseBodySize * points / 10;
    if (points > 11)
        return kBaseBodySize * points / 11;
    return kBaseBodySize;
}

double systemBodySize() {
    if (!qGuiApp)
        return kBaseBodySize;
    return bodySizeForDesktopPoints(
        QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF());
}

} // namespace designsystem::SystemScale
