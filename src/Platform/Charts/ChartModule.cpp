// The chart library: charts described by Platform/ChartKit.h drawn with Qt Charts. Its only
// exported name is the table.
#include "Platform/ChartKit.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <utility>
#include <vector>

namespace platform::charts {
namespace {

// The axis comes back without a parent; the chart takes ownership once addAxis receives it.
QAbstractAxis *makeAxis(const Axis &a) {
    if (a.kind == Axis::Kind::category) {
        auto *axis = new QCategoryAxis;
        // With labels on the value, the number given to append is where the text stands, not the
        // far end of a band with the text centred in it.
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis->setRange(a.min, a.max);
        // QCategoryAxis ignores an entry whose value is not above the previous one, so the
        // categories must come in ascending order, each with a text of its own.
        for (const auto &[text, at] : a.categories)
            axis->append(text, at);
        axis->setStartValue(a.min);
        axis->setTitleText(a.title);
        return axis;
    }
    auto *axis = new QValueAxis;
    // A number cut to "…" says nothing: a label keeps its whole text.
    axis->setTruncateLabels(false);
    axis->setRange(a.min, a.max);
    if (!a.labelFormat.isEmpty())
        axis->setLabelFormat(a.labelFormat);
    // An interval takes precedence over a count. Ticks then fall at the anchor plus whole
    // multiples of the interval: anchor 0 and interval 0.5 on a range of 0.2 to 1.3 give ticks at
    // 0.5 and 1.0, not at the range's ends.
    if (a.tickInterval > 0) {
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(a.tickAnchor);
        axis->setTickInterval(a.tickInterval);
    } else if (a.tickCount > 0) {
        axis->setTickCount(a.tickCount);
    }
    axis->setTitleText(a.title);
    return axis;
}

QAbstractSeries *makeSeries(const Series &s) {
    switch (s.kind) {
    // All values go into a single set, so value i is drawn around position i on the x axis.
    // KitView::points relies on the same numbering.
    case Series::Kind::bars: {
        auto *set = new QBarSet(s.name);
        set->append(s.values);
        auto *bars = new QBarSeries;
        bars->setBarWidth(s.barWidth);
        bars->append(set);
        return bars;
    }
    case Series::Kind::scatter: {
        auto *marks = new QScatterSeries;
        marks->setName(s.name);
        marks->setMarkerShape(s.marker == Series::Marker::square
                                  ? QScatterSeries::MarkerShapeRectangle
                                  : QScatterSeries::MarkerShapeCircle);
        // A size of 0 leaves Qt's default marker size in place.
        if (s.markerSize > 0)
            marks->setMarkerSize(s.markerSize);
        marks->append(s.points);
        return marks;
    }
    // Lines leave the switch and are built below it, which also gives the function a return on
    // every path.
    case Series::Kind::line:
        break;
    }
    auto *line = new QLineSeries;
    line->setName(s.name);
    line->setPointsVisible(s.pointsVisible);
    line->append(s.points);
    return line;
}

// Builds the chart once from its description and keeps pointers to the parts that change later.
// Colours, pens and fonts are absent until restyle runs, which is why make calls it straight after
// construction.
class KitView : public QChartView {
public:
    KitView(const Chart &spec, QWidget *parent) : QChartView(parent) {
        setRenderHint(QPainter::Antialiasing);
        setFrameShape(QFrame::NoFrame);
        setStyleSheet(QStringLiteral("background: transparent"));
        // A picture, not a control: no keyboard stop.
        setFocusPolicy(Qt::NoFocus);
        auto *chart = new QChart;
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setBackgroundVisible(false);
        chart->setPlotAreaBackgroundVisible(false);
        chart->legend()->hide();
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->setBackgroundRoundness(0);
        if (spec.tightLayout)
            chart->layout()->setContentsMargins(0, 0, 0, 0);
        QAbstractAxis *x = makeAxis(spec.x);
        QAbstractAxis *y = makeAxis(spec.y);
        // Both axes have to be in the chart before a series is attached to them, and a series has
        // to be in the chart before attachAxis can work, so this order matters.
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        for (const Series &s : spec.series) {
            QAbstractSeries *series = makeSeries(s);
            chart->addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
            // Kept in the order of the description: Look::series, Label::series and points() all
            // address a series by this index.
            series_.push_back(series);
        }
        // An index outside the series leaves label_ null, and labelText then returns an empty
        // string.
        if (spec.label && spec.label->series >= 0 && spec.label->series < int(series_.size())) {
            labelOf_ = qobject_cast<QXYSeries *>(series_[size_t(spec.label->series)]);
            // As a child of the chart the text is deleted with it and is positioned in chart
            // coordinates, the same ones mapToPosition returns.
            label_ = new QGraphicsSimpleTextItem(spec.label->text, chart);
            label_->setZValue(10);
        }
        setChart(chart);
        // The plot area also moves without a resize of the view, for instance when wider tick
        // labels push it aside, and the label has to follow.
        connect(chart, &QChart::plotAreaChanged, this, [this] { placeLabel(); });
    }

    void restyle(const Look &look) {
        // Stops at the shorter of the two lists, so a series without a look keeps the one it has.
        for (size_t i = 0; i < series_.size() && i < look.series.size(); ++i)
            restyle(series_[i], look.series[i]);
        for (QAbstractAxis *axis : chart()->axes()) {
            // Without a font in the look, the axis' present font is the starting point, so its
            // family and weight are kept.
            QFont font = look.axisFont.value_or(axis->labelsFont());
            if (look.axisPixelSize > 0)
                font.setPixelSize(look.axisPixelSize);
            axis->setLabelsColor(look.axisText);
            axis->setLabelsFont(font);
            if (look.axisTitles) {
                axis->setTitleBrush(look.axisText);
                axis->setTitleFont(font);
            }
            axis->setLinePenColor(look.axisLine);
            axis->setGridLineColor(look.grid);
        }
        if (label_) {
            label_->setBrush(look.labelColor);
            label_->setFont(look.labelFont);
        }
        // Comes after setFont because the position depends on the text's height in the new font.
        placeLabel();
    }

    QList<QPointF> points(int index) const {
        if (index < 0 || index >= int(series_.size()))
            return {};
        if (const auto *xy = qobject_cast<const QXYSeries *>(series_[size_t(index)]))
            return xy->points();
        // Bars hold no points of their own, so they are rebuilt from position and value: values 4,
        // 0, 7 become (0, 4), (1, 0), (2, 7).
        QList<QPointF> out;
        if (const auto *bars = qobject_cast<const QBarSeries *>(series_[size_t(index)]))
            for (const QBarSet *set : bars->barSets())
                for (qsizetype i = 0; i < set->count(); ++i)
                    out << QPointF(double(i), set->at(i));
        return out;
    }

    QString labelText() const { return label_ ? label_->text() : QString(); }

    // Reads the text items in the scene instead of formatting the ticks again, so the result is
    // what the axis really shows.
    QStringList valueLabels() const {
        // The axis' labels are upright text items left of the plot; its title is turned.
        const QRectF plot = chart()->plotArea();
        std::vector<std::pair<double, QString>> found;
        for (const QGraphicsItem *item : scene()->items()) {
            const auto *text = qgraphicsitem_cast<const QGraphicsTextItem *>(item);
            // The axis keeps spare items without text for ticks it may need later.
            if (!text || !text->isVisible() || text->rotation() != 0 ||
                text->toPlainText().isEmpty())
                continue;
            const QRectF at = text->sceneBoundingRect();
            // The end labels are centred on the plot's edges and reach past them, hence the
            // allowance of one label height. With a plot from y 20 to 220 and labels 16 high,
            // centres from 4 to 236 count.
            if (at.right() <= plot.left() + 1 && at.center().y() >= plot.top() - at.height() &&
                at.center().y() <= plot.bottom() + at.height())
                found.emplace_back(at.center().y(), text->toPlainText());
        }
        // Scene y grows downwards, so the largest y, the lowest label, comes first.
        std::sort(found.begin(), found.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        QStringList out;
        for (const auto &[y, label] : found)
            out << label;
        return out;
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QChartView::resizeEvent(event);
        placeLabel();
    }

private:
    static void restyle(QAbstractSeries *series, const SeriesLook &look) {
        // Bar sets and marks take the same two colours, through setters of their own.
        const auto paint = [&look](auto *s) {
            if (look.color)
                s->setColor(*look.color);
            if (look.borderColor)
                s->setBorderColor(*look.borderColor);
        };
        // Bars and marks use only the two colours; the look's pen applies to lines alone.
        if (auto *bars = qobject_cast<QBarSeries *>(series)) {
            for (QBarSet *set : bars->barSets())
                paint(set);
            return;
        }
        if (auto *marks = qobject_cast<QScatterSeries *>(series)) {
            paint(marks);
            return;
        }
        if (auto *line = qobject_cast<QLineSeries *>(series)) {
            // The pen goes first because setColor then changes that pen's colour: a colour in the
            // look wins over the pen's own, while width and dash style stay.
            line->setPen(look.pen);
            if (look.color)
                line->setColor(*look.color);
            if (look.filled && look.color)
                line->setBrush(*look.color);
        }
    }

    // Puts the label 4 pixels right of the first point with its bottom edge 2 pixels above it. A
    // point at (100, 80) and a text 14 high give (104, 64). It must run again whenever the plot,
    // the view's size or the font changes.
    void placeLabel() {
        if (!label_ || !labelOf_ || labelOf_->points().isEmpty())
            return;
        const QPointF start = chart()->mapToPosition(labelOf_->points().front(), labelOf_);
        label_->setPos(start.x() + 4, start.y() - label_->boundingRect().height() - 2);
    }

    // These pointers do not own anything: the chart owns the series and the label, and the view
    // owns the chart.
    std::vector<QAbstractSeries *> series_;
    QXYSeries *labelOf_ = nullptr;
    QGraphicsSimpleTextItem *label_ = nullptr;
};

QWidget *make(const Chart &chart, const Look &look, QWidget *parent) {
    auto *view = new KitView(chart, parent);
    view->restyle(look);
    return view;
}

// KitView has no Q_OBJECT macro, so dynamic_cast is what recognises it. A null pointer or a widget
// of another class is ignored here, and the query functions below answer it with an empty result.
void restyle(QWidget *view, const Look &look) {
    if (auto *v = dynamic_cast<KitView *>(view))
        v->restyle(look);
}

QList<QPointF> points(const QWidget *view, int index) {
    const auto *v = dynamic_cast<const KitView *>(view);
    return v ? v->points(index) : QList<QPointF>{};
}

QString labelText(const QWidget *view) {
    const auto *v = dynamic_cast<const KitView *>(view);
    return v ? v->labelText() : QString();
}

QStringList valueLabels(const QWidget *view) {
    const auto *v = dynamic_cast<const KitView *>(view);
    return v ? v->valueLabels() : QStringList{};
}

} // namespace
} // namespace platform::charts

// C linkage keeps the name unmangled so that it can be looked up by its plain text, and the
// visibility attribute exports it even when the library is built with hidden symbols.
extern "C" __attribute__((visibility("default"))) const platform::charts::ChartKit *
qw_charts_kit() {
    // The entries are matched to ChartKit's fields by position, so their order must follow the
    // struct. The table lives in the library's static storage and is valid only while the library
    // stays loaded.
    static const platform::charts::ChartKit table{
        platform::charts::kChartKitVersion, &platform::charts::make,
        &platform::charts::restyle,         &platform::charts::points,
        &platform::charts::labelText,       &platform::charts::valueLabels};
    return &table;
}
