// Charts are drawn by Qt Charts, which lives (with the OpenGL libraries it pulls in) in a library
// of its own, "quenwick-charts.so", opened the first time a chart is made: the program starts and
// paints without loading them. A chart is described here as plain data -- axes, series, one
// label -- with its looks given apart, so that a change of theme restyles the chart in place.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace platform::charts {

// Raised whenever a table or a record below changes shape, so that a stale library is refused.
inline constexpr int kChartKitVersion = 3;

struct Axis {
    enum class Kind { value, category };
    Kind kind = Kind::value;
    double min = 0;
    double max = 1;
    QString title;
    // Value axes: the printf format of the labels and the tick count (0: the chart's own);
    // niceValueAxis below chooses both with round ticks.
    QString labelFormat;
    int tickCount = 0;
    // Value axes: a tick every `tickInterval` (above 0) counted from `tickAnchor`, wherever the
    // range starts and ends; `tickCount` is then not used.
    double tickInterval = 0;
    double tickAnchor = 0;
    // Category axes: each label at its position on the axis, from `min`.
    std::vector<std::pair<QString, double>> categories;
};

struct Series {
    enum class Kind { line, scatter, bars };
    enum class Marker { circle, square };
    Kind kind = Kind::line;
    QString name;
    QList<QPointF> points; // line and scatter
    QList<qreal> values;   // bars: one per category position
    double barWidth = 0.7;
    bool pointsVisible = false; // line: a dot at every point
    Marker marker = Marker::circle;
    double markerSize = 0; // scatter
};

// A text placed just above and after the first point of one series, following the plot.
struct Label {
    QString text;
    int series = 0;
};

struct Chart {
    Axis x; // along the bottom
    Axis y; // along the left
    std::vector<Series> series;
    std::optional<Label> label;
    bool tightLayout = false; // no room around the plot beyond the axes' own
};

struct SeriesLook {
    QPen pen;
    std::optional<QColor> color;
    std::optional<QColor> borderColor;
    bool filled = false; // the brush of the colour (a line's points)
};

struct Look {
    std::vector<SeriesLook> series; // one per series of the chart, in order
    QColor axisText;
    QColor axisLine;
    QColor grid;
    // The axes' font; without one the chart's own, at `axisPixelSize` when that is above 0.
    std::optional<QFont> axisFont;
    int axisPixelSize = 0;
    bool axisTitles = false; // the titles take the axes' text colour and font
    QColor labelColor;
    QFont labelFont;
};

// A value axis from `low` to at least `high`, widened to round numbers, with about five ticks a
// step of 1, 2 or 5 times a power of ten apart (never less than `minStep` when that is above 0,
// for values that are whole numbers) and labels with as many decimals as the step needs, so
// that no two ticks read the same: 0.75 minutes gets ticks 0.0, 0.2, ..., 0.8.
Axis niceValueAxis(double low, double high, double minStep = 0);

// The library's one table, under the C name "qw_charts_kit".
struct ChartKit {
    int version = kChartKitVersion;
    // A chart view (a QChartView with a transparent background and no frame).
    QWidget *(*make)(const Chart &chart, const Look &look, QWidget *parent);
    // Gives a view made by `make` new looks.
    void (*restyle)(QWidget *view, const Look &look);
    // What a view plots: the points of series `index` (bars: (position, value)), the label's text.
    QList<QPointF> (*points)(const QWidget *view, int index);
    QString (*labelText)(const QWidget *view);
    // The tick labels of the left axis as drawn, from the bottom up (empty before the first
    // layout).
    QStringList (*valueLabels)(const QWidget *view);
};

// The table, opening the library on the first call; null when the library cannot be found or is
// of another version (charts are then left out).
const ChartKit *chartKit();
// Whether this process has opened the chart library.
bool chartLibraryOpen();

} // namespace platform::charts
