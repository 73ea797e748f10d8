/*
 * Translates the speed model into a chart description and a theme look, and hands both to the
 * chart library. The view is created on the first restyle that finds a library; later theme
 * changes only replace its look, as the model is fixed at construction. The line and the rule are
 * told apart by position alone, so the chart, the look and the point readers must agree on the
 * order of the series. While there is no view, the readers return empty results.
 */
#include "Features/Study/Results/SpeedChart.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "HQXThemeKit/ThemeContext.h"
#include "Platform/ChartKit.h"

namespace studyresults {

namespace charts = platform::charts;

namespace {

// Positions in both the chart's and the look's series lists: chartOf and lookOf must append the
// line first and the rule second.
constexpr int kLine = 0;
constexpr int kRule = 1;

} // namespace

charts::Axis chunkAxis(std::size_t count) {
    // A count of 0 or 1 is treated as 2, which keeps the span above zero: the axis then runs from
    // 0.75 to 2.25.
    const double last = double(std::max<std::size_t>(count, 2));
    // The first step of 1, 2, 5, 10, 20, 50 ... that labels at most ten chunks.
    double step = 1;
    // Needs no upper bound, since a growing step always fits in the end. For 15 chunks a step of 1
    // would need 15 labels, while 2 needs 14 / 2 + 1 = 8 and is taken.
    for (double decade = 1;; decade *= 10) {
        const auto fits = [&](double s) { return (last - 1) / s + 1 <= 10; };
        if (fits(decade)) {
            step = decade;
            break;
        }
        if (fits(2 * decade)) {
            step = 2 * decade;
            break;
        }
        if (fits(5 * decade)) {
            step = 5 * decade;
            break;
        }
    }
    charts::Axis axis;
    axis.labelFormat = QStringLiteral("%d");
    // Chunk 1 and every step after it; from steps of 5, the round numbers.
    axis.tickInterval = step;
    // A step of 2 counts from 1 and labels 1, 3, 5; a step of 5 counts from 0 and labels 5, 10,
    // 15.
    axis.tickAnchor = step >= 5 ? 0 : 1;
    // Room on both sides, so that the first and the last point are drawn whole.
    const double pad = std::max(0.25, (last - 1) * 0.04);
    axis.min = 1 - pad;
    axis.max = last + pad;
    return axis;
}

namespace {

charts::Chart chartOf(const SpeedChartModel &m) {
    charts::Chart chart;
    charts::Series line;
    line.name = QStringLiteral("WPM");
    line.pointsVisible = true;
    for (size_t i = 0; i < m.series.size(); ++i)
        line.points << QPointF(double(i + 1), double(m.series[i]));
    chart.series.push_back(std::move(line));
    // Has to be set before the rule is built, because the rule's end points are this axis's
    // limits.
    chart.x = chunkAxis(m.series.size());
    // The axes' own ranges, widened so that the rule is always inside the plot.
    double top = 0, bottom = 0;
    if (!m.series.empty()) {
        const auto [lo, hi] = std::minmax_element(m.series.begin(), m.series.end());
        top = double(*hi);
        bottom = double(*lo);
    }
    if (m.previous) {
        top = std::max(top, double(*m.previous));
        bottom = std::min(bottom, double(*m.previous));
        const QString label = QString::fromStdString(m.previousLabel.value_or(""));
        charts::Series rule;
        rule.name = label;
        // Across the whole plot.
        rule.points << QPointF(chart.x.min, double(*m.previous))
                    << QPointF(chart.x.max, double(*m.previous));
        // Only here does position kRule exist in the chart, so the label that refers to it is set
        // in the same branch.
        chart.series.push_back(std::move(rule));
        chart.label = charts::Label{label, kRule};
    }
    chart.x.title = QString::fromStdString(m.xLabel);
    // Five words per minute of room on each side, never below zero. Speeds from 40 to 62 with a
    // previous 35 ask for an axis from 30 to 67.
    chart.y = charts::niceValueAxis(std::max(0.0, bottom - 5), top + 5, 1);
    chart.y.title = QString::fromStdString(m.yLabel);
    return chart;
}

// Describes both series even when the chart has no rule; the line's look keeps its position either
// way.
charts::Look lookOf(hqxthemekit::ThemeContext *c, double k) {
    const auto &colors = c->theme().color;
    const QColor accent = colors.accentColor();
    const QColor secondary = colors.textSecondaryColor();
    charts::Look look;
    charts::SeriesLook line;
    line.pen = QPen(accent, 2 * k);
    line.color = accent;
    line.filled = true;
    look.series.push_back(line);
    charts::SeriesLook rule;
    rule.pen = QPen(secondary, 1);
    // Dash lengths count in pen widths, so with a pen of 1 this is 5 drawn and 4 left out.
    rule.pen.setDashPattern({5, 4});
    look.series.push_back(rule);
    const QFont font = c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
    look.axisText = secondary;
    look.axisLine = colors.borderColor();
    look.grid = colors.borderColor();
    look.axisFont = font;
    look.axisTitles = true;
    look.labelColor = secondary;
    look.labelFont = font;
    return look;
}

} // namespace

SpeedChart::SpeedChart(const SpeedChartModel &model, double k, QWidget *parent)
    : QWidget(parent), model_(model), k_(k) {
    setObjectName("speedChart");
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    setMaximumWidth(int(std::round(640 * k_)));
    setMinimumHeight(int(std::round(160 * k_)));
    setMaximumHeight(int(std::round(180 * k_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Set up after the layout, which restyle needs for adding the view.
    new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *context) { restyle(context); });
}

// Without a library this returns early and `view_` stays null, so a later call can still create
// the view.
void SpeedChart::restyle(hqxthemekit::ThemeContext *context) {
    const charts::ChartKit *kit = charts::chartKit();
    if (!kit)
        return;
    const charts::Look look = lookOf(context, k_);
    if (view_) {
        kit->restyle(view_, look);
        return;
    }
    view_ = kit->make(chartOf(model_), look, this);
    layout()->addWidget(view_);
}

QList<QPointF> SpeedChart::linePoints() const {
    const charts::ChartKit *kit = charts::chartKit();
    return kit && view_ ? kit->points(view_, kLine) : QList<QPointF>{};
}

QList<QPointF> SpeedChart::rulePoints() const {
    const charts::ChartKit *kit = charts::chartKit();
    return kit && view_ ? kit->points(view_, kRule) : QList<QPointF>{};
}

QString SpeedChart::ruleLabel() const {
    const charts::ChartKit *kit = charts::chartKit();
    return kit && view_ ? kit->labelText(view_) : QString();
}

QSize SpeedChart::sizeHint() const {
    return {int(std::round(640 * k_)), int(std::round(180 * k_))};
}

} // namespace studyresults
