#pragma once
// The two charts of the overview (drawn by the chart library, Platform/ChartKit.h): study
// minutes per day as bars, and speed and accuracy per studied day as lines with point symbols.
// Each is a 200-point high chart in the theme's colours; the x axis labels about eight of the
// days. Without the chart library each is an empty space of the same height.

#include <QWidget>

#include <vector>

#include "Features/Stats/StatsViewModel.h"

namespace hqxthemekit {
struct AppThemeDefinition;
}

namespace features::stats {

// Bars of `minutes`, one per day of the series, studied or not.
QWidget *minutesChart(const std::vector<ChartDay> &days,
                      const hqxthemekit::AppThemeDefinition &theme, double k);

// Lines over the studied days: WPM over those with a measured speed (circles, accent; left out
// for speaking) and accuracy (squares, positive).
QWidget *metricChart(const std::vector<ChartDay> &days, bool speaking,
                     const hqxthemekit::AppThemeDefinition &theme, double k);

// The legend under the metric chart: a dot "WPM" (not for speaking) and a square "Chính xác".
QWidget *metricLegend(bool speaking, double k);

} // namespace features::stats
