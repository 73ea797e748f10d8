#pragma once
// The two charts of the overview on Qt Charts: study minutes per day as bars, and speed and
// accuracy per studied day as lines with point symbols. Each is a 200-point high chart view in
// the theme's colours; the x axis labels about eight of the days.

#include <QChartView>

#include <vector>

#include "Features/Stats/StatsViewModel.h"

namespace hqxthemekit {
struct AppThemeDefinition;
}

namespace features::stats {

// Bars of `minutes`, one per day of the series, studied or not.
QChartView *minutesChart(const std::vector<ChartDay> &days,
                         const hqxthemekit::AppThemeDefinition &theme, double k);

// Lines over the studied days: WPM (circles, accent; left out for speaking) and accuracy
// (squares, positive).
QChartView *metricChart(const std::vector<ChartDay> &days, bool speaking,
                        const hqxthemekit::AppThemeDefinition &theme, double k);

// The legend under the metric chart: a dot "WPM" (not for speaking) and a square "Chính xác".
QWidget *metricLegend(bool speaking, double k);

} // namespace features::stats
