/*
 * Turns a list of days into chart descriptions and hands them to the chart kit, which makes the
 * widget. Both charts share one x axis, on which a day's index is its position, and one base look;
 * each then adds its series together with a matching entry in the look. The colours and the scale
 * are fixed when a chart is built, so a change of theme needs a new chart, while the legend's
 * marks follow the theme by themselves. The returned widgets have no parent, and the caller has to
 * place them.
 */
#include "Features/Stats/StatsCharts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "Localization/Localization.h"
#include "Platform/ChartKit.h"

namespace features::stats {

namespace {

using designsystem::qs;
namespace charts = platform::charts;

// Days on x as positions 0..n-1, about eight of them labelled "MM/dd".
charts::Axis dayAxis(const std::vector<ChartDay> &days) {
    // Half a unit of room at either end keeps the first and last bars whole: seven days give -0.5
    // to 6.5. An empty list counts as one day and gives -0.5 to 0.5, since otherwise both ends
    // would be -0.5 and the axis would have no length.
    charts::Axis axis;
    axis.kind = charts::Axis::Kind::category;
    const double pad = 0.5;
    axis.min = -pad;
    axis.max = double(std::max<std::size_t>(days.size(), 1)) - 1 + pad;
    // Each label carries its day's index, so it stands under that day although the days between
    // have none.
    for (int i : axisTicks(int(days.size())))
        axis.categories.emplace_back(qs(days[std::size_t(i)].label), i);
    return axis;
}

charts::Look lookOf(const hqxthemekit::AppThemeDefinition &theme, double k) {
    charts::Look look;
    look.axisText = theme.color.textSecondaryColor();
    QColor grid = theme.color.textSecondaryColor();
    grid.setAlphaF(0.25);
    look.axisLine = grid;
    look.grid = grid;
    // Rounded to whole pixels, for example 11 * 1.25 = 13.75 to 14, and kept at 1 or more so that
    // a tiny scale cannot produce a font size of zero.
    look.axisPixelSize = std::max(1, int(std::round(11 * k)));
    return look;
}

QWidget *viewOf(const charts::Chart &chart, const charts::Look &look, double k) {
    const charts::ChartKit *kit = charts::chartKit();
    // Without a kit a bare widget takes the chart's place. It gets the same fixed height below, so
    // the surrounding card keeps its layout.
    QWidget *view = kit ? kit->make(chart, look, nullptr) : new QWidget;
    view->setFixedHeight(int(std::round(200 * k)));
    view->setMinimumWidth(0);
    return view;
}

} // namespace

QWidget *minutesChart(const std::vector<ChartDay> &days,
                      const hqxthemekit::AppThemeDefinition &theme, double k) {
    charts::Chart chart;
    chart.tightLayout = true;
    charts::Series bars;
    bars.kind = charts::Series::Kind::bars;
    bars.name = qs(l10n::tr("Phút"));
    double top = 0;
    for (const ChartDay &day : days) {
        // Days without study are added as well: bars carry no x of their own, so the n-th value
        // has to belong to the n-th position of the axis.
        bars.values << day.minutes;
        top = std::max(top, day.minutes);
    }
    chart.series.push_back(std::move(bars));
    // When no day has any minutes the axis runs up to 1, because a range from 0 to 0 could not be
    // divided into ticks.
    chart.x = dayAxis(days);
    // Minutes are real: under a minute the ticks read in tenths or hundredths.
    chart.y = charts::niceValueAxis(0, top > 0 ? top : 1);
    charts::Look look = lookOf(theme, k);
    charts::SeriesLook barLook;
    barLook.color = theme.color.accentColor();
    barLook.borderColor = QColor(Qt::transparent);
    // Looks are matched to series by order, so each series pushed to the chart needs one look
    // pushed here.
    look.series.push_back(barLook);
    return viewOf(chart, look, k);
}

QWidget *metricChart(const std::vector<ChartDay> &days, bool speaking,
                     const hqxthemekit::AppThemeDefinition &theme, double k) {
    charts::Chart chart;
    chart.tightLayout = true;
    chart.x = dayAxis(days);
    // The highest value of either measure sets the one y axis they share. For speaking the speed
    // counts as 0, so a line that is not drawn cannot stretch the axis.
    double top = 0;
    for (const ChartDay &day : days)
        if (day.studied)
            top = std::max({top, double(day.acc), speaking ? 0.0 : double(day.wpm)});
    // Speeds and accuracies are whole numbers: whole ticks.
    chart.y = charts::niceValueAxis(0, top > 0 ? top : 1, 1);
    charts::Look look = lookOf(theme, k);
    // A line and its point symbols per measure, over the days that have it.
    auto addLine = [&](const QString &name, const QColor &color, charts::Series::Marker marker,
                       auto has, auto valueOf) {
        charts::Series line;
        line.name = name;
        // x is the index in `days`, not the number of points so far, so skipped days keep their
        // room: values on days 0 and 3 only become points at x = 0 and x = 3.
        for (std::size_t i = 0; i < days.size(); ++i)
            if (has(days[i]))
                line.points << QPointF(double(i), double(valueOf(days[i])));
        // The copy has to be taken before `line` is moved into the chart below, or the symbols
        // would lose their points.
        charts::Series marks = line;
        marks.kind = charts::Series::Kind::scatter;
        marks.marker = marker;
        marks.markerSize = 7 * k;
        chart.series.push_back(std::move(line));
        chart.series.push_back(std::move(marks));
        charts::SeriesLook lineLook;
        lineLook.pen = QPen(color, 2 * k);
        charts::SeriesLook markLook;
        markLook.color = color;
        markLook.borderColor = color;
        // Pushed in the order of the two series above, line first and then symbols. Swapping
        // either pair would give the line the look of the symbols.
        look.series.push_back(lineLook);
        look.series.push_back(markLook);
    };
    if (!speaking)
        addLine(
            QStringLiteral("WPM"), theme.color.accentColor(), charts::Series::Marker::circle,
            [](const ChartDay &d) { return d.speedMeasured; },
            [](const ChartDay &d) { return d.wpm; });
    addLine(
        qs(l10n::tr("Chính xác")), theme.color.positiveColor(), charts::Series::Marker::square,
        [](const ChartDay &d) { return d.studied; }, [](const ChartDay &d) { return d.acc; });
    return viewOf(chart, look, k);
}

namespace {

// A small filled circle or square in a token colour, before a legend text.
class LegendMark : public QWidget {
public:
    LegendMark(bool round, designsystem::Token token, double k, QWidget *parent = nullptr)
        : QWidget(parent), round_(round), token_(token) {
        // The size is fixed from the k given here. The tracker only repaints, so a new scale needs
        // a new legend.
        const int side = int(std::round(10 * k));
        setFixedSize(side, side);
        tracker_ = new hqxthemekit::ThemeContextTracker(
            this, [this](hqxthemekit::ThemeContext *) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(designsystem::tokenColorOf(tracker_->context()->theme(), token_));
        if (round_)
            p.drawEllipse(rect());
        else
            p.drawRect(rect());
    }

private:
    bool round_;
    designsystem::Token token_;
    hqxthemekit::ThemeContextTracker *tracker_ = nullptr;
};

} // namespace

// Uses the shapes and colour tokens that metricChart() gives its series, a circle in accent and a
// square in positive. A change to one has to be made in the other.
QWidget *metricLegend(bool speaking, double k) {
    auto *row = new QWidget;
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(int(std::round(16 * k)));
    auto entry = [&](bool round, designsystem::Token token, const QString &text) {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(int(std::round(5 * k)));
        pair->addWidget(new LegendMark(round, token, k));
        pair->addWidget(new designsystem::ThemedLabel(
            text, {12, QFont::Normal, hqxthemekit::ThemeFontRole::body, token}));
        // Adding the pair to the row's layout is also what makes the row the parent of the mark
        // and the label, and so their owner.
        box->addLayout(pair);
    };
    if (!speaking)
        entry(true, designsystem::Token::accent, QStringLiteral("WPM"));
    entry(false, designsystem::Token::positive, qs(l10n::tr("Chính xác")));
    box->addStretch(1);
    return row;
}

} // namespace features::stats
