#pragma once
// The painted parts of the overview's cards: the week row of seven day cells, a memory-health
// ring, and the twelve-week study calendar. Each shows part of a StatsViewModel in the colours of
// its theme context; sizes are points times the UI scale.

#include <QWidget>

#include "Features/Stats/StatsViewModel.h"

namespace hqxthemekit {
class ThemeContextTracker;
struct AppThemeDefinition;
} // namespace hqxthemekit

namespace features::stats {

// Seven day cells: the weekday label, a 28-point circle (filled with a check when studied) and
// today's outline; 10 points apart when they fit, else 3.
class WeekRow : public QWidget {
    Q_OBJECT

public:
    explicit WeekRow(std::vector<WeekCell> cells, QWidget *parent = nullptr);
    const std::vector<WeekCell> &cells() const { return cells_; }
    // The spacing used in a given width, in points.
    static double spacingFor(double width, double k);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<WeekCell> cells_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

// A 46-point ring: the faint full circle, the arc of count / denominator from the top clockwise,
// and the count in its middle.
class HealthRing : public QWidget {
    Q_OBJECT

public:
    explicit HealthRing(Ring ring, QWidget *parent = nullptr);
    const Ring &ring() const { return ring_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ring ring_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

// The twelve weeks of study minutes, Monday to Sunday down each column, with a tooltip per day.
class Heatmap : public QWidget {
    Q_OBJECT

public:
    explicit Heatmap(std::vector<std::vector<CalendarCell>> weeks, QWidget *parent = nullptr);
    // Corner radius of a cell: the theme's chip radius times the UI scale, within 0..3.
    static double cellRadius(double chipRadius, double k);
    // The cell under a point, or null.
    const CalendarCell *cellAt(const QPoint &pos) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<std::vector<CalendarCell>> weeks_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

// The colour of a ring's tone in a theme.
QColor toneColor(const hqxthemekit::AppThemeDefinition &theme, Ring::Tone tone);

} // namespace features::stats
