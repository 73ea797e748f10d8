/*
 * Fetches the chart library's table of functions when first asked, and works out axes with round
 * tick values. The outcome of that one attempt is kept, so a null table stays null for the whole
 * run.
 */
#include "Platform/ChartKit.h"

#include "Foundation/OwnLibrary.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace platform::charts {
namespace {

foundation::OwnLibrary &library() {
    static foundation::OwnLibrary charts(QW_CHARTS_LIBRARY_NAME, QW_CHARTS_LIBRARY,
                                         "chart library", "charts are left out");
    return charts;
}

const ChartKit *loadKit() {
    void *const entry = library().symbol("qw_charts_kit");
    const ChartKit *kit = foundation::tableAt<ChartKit>(entry, kChartKitVersion);
    // Warns only when the symbol was found but its table was not accepted for kChartKitVersion.
    if (entry && !kit)
        qWarning("chart library of another version: charts are left out");
    return kit;
}

} // namespace

Axis niceValueAxis(double low, double high, double minStep) {
    if (!(high > low))
        high = low + 1;
    // 1, 2 or 5 times a power of ten: the first at or above x (ceiling) or the nearest (else).
    const auto nice = [](double x, bool ceiling) {
        const double z = std::pow(10.0, std::floor(std::log10(x)));
        const double q = x / z;
        if (ceiling)
            return z * (q <= 1 ? 1 : q <= 2 ? 2 : q <= 5 ? 5 : 10);
        return z * (q < 1.5 ? 1 : q < 3 ? 2 : q < 7 ? 5 : 10);
    };
    // Aims at about four steps: for 0 to 87 the range rounds up to 100, a quarter is 25, and the
    // nearest nice step is 20, giving an axis of 0 to 100 with 6 ticks.
    double step = nice(nice(high - low, true) / 4, false);
    if (minStep > 0 && step < minStep)
        step = nice(minStep, true);
    Axis axis;
    axis.min = std::floor(low / step) * step;
    axis.max = std::ceil(high / step) * step;
    axis.tickCount = int(std::lround((axis.max - axis.min) / step)) + 1;
    // A step of 20 needs no decimals, 0.5 one and 0.05 two. The small addend keeps a logarithm
    // just under a whole number from adding a digit.
    const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    axis.labelFormat = QStringLiteral("%.%1f").arg(decimals);
    return axis;
}

const ChartKit *chartKit() {
    static const ChartKit *const kit = loadKit();
    return kit;
}

bool chartLibraryOpen() {
    return library().opened();
}

} // namespace platform::charts
