#include "Features/Stats/StatsCharts.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "DesignSystem/ThemedText.h"
#include "DesignSystem/ViewHelpers.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeDefinition.h"
#include "Localization/Localization.h"

namespace features::stats {

namespace {

using designsystem::qs;

QChart *emptyChart(const hqxthemekit::AppThemeDefinition &theme) {
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    Q_UNUSED(theme);
    return chart;
}

void styleAxis(QAbstractAxis *axis, const hqxthemekit::AppThemeDefinition &theme, double k) {
    QFont font = axis->labelsFont();
    font.setPixelSize(std::max(1, int(std::round(11 * k))));
    axis->setLabelsFont(font);
    axis->setLabelsColor(theme.color.textSecondaryColor());
    QColor grid = theme.color.textSecondaryColor();
    grid.setAlphaF(0.25);
    axis->setGridLineColor(grid);
    axis->setLinePenColor(grid);
    axis->setGridLineVisible(true);
}

// Days on x as positions 0..n-1, about eight of them labelled "MM/dd".
QCategoryAxis *dayAxis(const std::vector<ChartDay> &days,
                       const hqxthemekit::AppThemeDefinition &theme, double k, bool bars) {
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const double pad = bars ? 0.5 : 0.5;
    axis->setRange(-pad, double(std::max<std::size_t>(days.size(), 1)) - 1 + pad);
    for (int i : axisTicks(int(days.size())))
        axis->append(qs(days[std::size_t(i)].label), i);
    axis->setStartValue(-pad);
    styleAxis(axis, theme, k);
    return axis;
}

QValueAxis *valueAxis(double top, const hqxthemekit::AppThemeDefinition &theme, double k) {
    auto *axis = new QValueAxis;
    axis->setRange(0, top > 0 ? top : 1);
    axis->applyNiceNumbers();
    axis->setLabelFormat(QStringLiteral("%.0f"));
    styleAxis(axis, theme, k);
    return axis;
}

QChartView *viewOf(QChart *chart, double k) {
    auto *view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setFixedHeight(int(std::round(200 * k)));
    view->setMinimumWidth(0);
    return view;
}

} // namespace

QChartView *minutesChart(const std::vector<ChartDay> &days,
                         const hqxthemekit::AppThemeDefinition &theme, double k) {
    QChart *chart = emptyChart(theme);
    auto *set = new QBarSet(qs(l10n::tr("Phút")));
    set->setColor(theme.color.accentColor());
    set->setBorderColor(Qt::transparent);
    double top = 0;
    QList<qreal> values;
    values.reserve(qsizetype(days.size()));
    for (const ChartDay &day : days) {
        values << day.minutes;
        top = std::max(top, day.minutes);
    }
    set->append(values);
    auto *series = new QBarSeries;
    series->setBarWidth(0.7);
    series->append(set);
    chart->addSeries(series);
    QAbstractAxis *x = dayAxis(days, theme, k, true);
    QAbstractAxis *y = valueAxis(top, theme, k);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return viewOf(chart, k);
}

QChartView *metricChart(const std::vector<ChartDay> &days, bool speaking,
                        const hqxthemekit::AppThemeDefinition &theme, double k) {
    QChart *chart = emptyChart(theme);
    QAbstractAxis *x = dayAxis(days, theme, k, false);
    double top = 0;
    for (const ChartDay &day : days)
        if (day.studied)
            top = std::max({top, double(day.acc), speaking ? 0.0 : double(day.wpm)});
    QAbstractAxis *y = valueAxis(top, theme, k);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    auto addLine = [&](const QString &name, const QColor &color, QScatterSeries::MarkerShape shape,
                       auto valueOf) {
        auto *line = new QLineSeries;
        line->setName(name);
        line->setPen(QPen(color, 2 * k));
        auto *marks = new QScatterSeries;
        marks->setName(name);
        marks->setMarkerShape(shape);
        marks->setMarkerSize(7 * k);
        marks->setColor(color);
        marks->setBorderColor(color);
        QList<QPointF> points;
        for (std::size_t i = 0; i < days.size(); ++i)
            if (days[i].studied)
                points << QPointF(double(i), double(valueOf(days[i])));
        line->append(points);
        marks->append(points);
        for (QXYSeries *s : {static_cast<QXYSeries *>(line), static_cast<QXYSeries *>(marks)}) {
            chart->addSeries(s);
            s->attachAxis(x);
            s->attachAxis(y);
        }
    };
    if (!speaking)
        addLine(QStringLiteral("WPM"), theme.color.accentColor(), QScatterSeries::MarkerShapeCircle,
                [](const ChartDay &d) { return d.wpm; });
    addLine(qs(l10n::tr("Chính xác")), theme.color.positiveColor(),
            QScatterSeries::MarkerShapeRectangle, [](const ChartDay &d) { return d.acc; });
    return viewOf(chart, k);
}

namespace {

// A small filled circle or square in a token colour, before a legend text.
class LegendMark : public QWidget {
public:
    LegendMark(bool round, designsystem::Token token, double k, QWidget *parent = nullptr)
        : QWidget(parent), round_(round), token_(token) {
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
        box->addLayout(pair);
    };
    if (!speaking)
        entry(true, designsystem::Token::accent, QStringLiteral("WPM"));
    entry(false, designsystem::Token::positive, qs(l10n::tr("Chính xác")));
    box->addStretch(1);
    return row;
}

} // namespace features::stats
