#include "Features/Study/Results/SpeedChart.h"

#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "HQXThemeKit/ThemeContext.h"

namespace studyresults {

SpeedChart::SpeedChart(const SpeedChartModel &model, double k, QWidget *parent)
    : QChartView(parent), model_(model), k_(k), line_(new QLineSeries) {
    setObjectName("speedChart");
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("background: transparent"));
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);

    line_->setName(QStringLiteral("WPM"));
    line_->setPointsVisible(true);
    for (size_t i = 0; i < model_.series.size(); ++i)
        line_->append(double(i + 1), double(model_.series[i]));
    chart->addSeries(line_);

    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    x->setTitleText(QString::fromStdString(model_.xLabel));
    y->setTitleText(QString::fromStdString(model_.yLabel));
    x->setLabelFormat(QStringLiteral("%d"));
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    line_->attachAxis(x);
    line_->attachAxis(y);

    // The axes' own ranges, widened so that the rule is always inside the plot.
    const auto [lo, hi] = std::minmax_element(model_.series.begin(), model_.series.end());
    double top = double(*hi), bottom = double(*lo);
    if (model_.previous) {
        top = std::max(top, double(*model_.previous));
        bottom = std::min(bottom, double(*model_.previous));
        rule_ = new QLineSeries;
        rule_->setName(QString::fromStdString(model_.previousLabel.value_or("")));
        rule_->append(1, double(*model_.previous));
        rule_->append(double(std::max<size_t>(model_.series.size(), 2)), double(*model_.previous));
        chart->addSeries(rule_);
        rule_->attachAxis(x);
        rule_->attachAxis(y);
        label_ = new QGraphicsSimpleTextItem(QString::fromStdString(*model_.previousLabel), chart);
        label_->setZValue(10);
    }
    x->setRange(1, double(std::max<size_t>(model_.series.size(), 2)));
    y->setRange(std::max(0.0, bottom - 5), top + 5);
    y->applyNiceNumbers();
    x->setTickCount(int(std::min<size_t>(model_.series.size(), 10)));
    setChart(chart);

    setMaximumWidth(int(std::round(640 * k_)));
    setMinimumHeight(int(std::round(160 * k_)));
    setMaximumHeight(int(std::round(180 * k_)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(chart, &QChart::plotAreaChanged, this, [this] { placeLabel(); });
    new hqxthemekit::ThemeContextTracker(
        this, [this](hqxthemekit::ThemeContext *context) { restyle(context); });
}

QList<QPointF> SpeedChart::linePoints() const {
    return line_->points();
}

QList<QPointF> SpeedChart::rulePoints() const {
    return rule_ ? rule_->points() : QList<QPointF>{};
}

QString SpeedChart::ruleLabel() const {
    return label_ ? label_->text() : QString();
}

QSize SpeedChart::sizeHint() const {
    return {int(std::round(640 * k_)), int(std::round(180 * k_))};
}

void SpeedChart::resizeEvent(QResizeEvent *event) {
    QChartView::resizeEvent(event);
    placeLabel();
}

void SpeedChart::restyle(hqxthemekit::ThemeContext *c) {
    const auto &colors = c->theme().color;
    const QColor accent = colors.accentColor();
    const QColor secondary = colors.textSecondaryColor();
    QPen pen(accent, 2 * k_);
    line_->setPen(pen);
    line_->setColor(accent);
    line_->setBrush(accent);
    if (rule_) {
        QPen dashed(secondary, 1);
        dashed.setDashPattern({5, 4});
        rule_->setPen(dashed);
        label_->setBrush(secondary);
        label_->setFont(c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body));
    }
    const QFont axisFont = c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
    QColor grid = colors.borderColor();
    for (QAbstractAxis *axis : chart()->axes()) {
        axis->setLabelsColor(secondary);
        axis->setTitleBrush(secondary);
        axis->setLabelsFont(axisFont);
        axis->setTitleFont(axisFont);
        axis->setLinePenColor(grid);
        axis->setGridLineColor(grid);
    }
    placeLabel();
}

void SpeedChart::placeLabel() {
    if (!label_ || !rule_)
        return;
    const QPointF start = chart()->mapToPosition(rule_->points().front(), rule_);
    label_->setPos(start.x() + 4, start.y() - label_->boundingRect().height() - 2);
}

} // namespace studyresults
