#pragma once
// The speed of every chunk of the round as one line with a point per chunk (x the chunk's
// position, y its words per minute), and the previous attempt's speed as a dashed rule with its
// label at the rule's top leading end. Colours follow the theme; axes are the chart's own. Drawn
// by the chart library (Platform/ChartKit.h); without it the chart is an empty space.

#include <QWidget>

#include "Features/Study/Results/ResultViewModel.h"
#include "Platform/ChartKit.h"

namespace hqxthemekit {
class ThemeContext;
}

namespace studyresults {

// The chunk axis of `count` speeds: labels evenly spaced (every 1, 2, 5, 10 ... chunks, at most
// ten of them) and room past the first and the last chunk for their points.
platform::charts::Axis chunkAxis(std::size_t count);

class SpeedChart : public QWidget {
    Q_OBJECT

public:
    SpeedChart(const SpeedChartModel &model, double k, QWidget *parent = nullptr);

    // What the chart plots: the line and the dashed rule (empty without a previous speed), and
    // the rule's label.
    QList<QPointF> linePoints() const;
    QList<QPointF> rulePoints() const;
    QString ruleLabel() const;
    QSize sizeHint() const override;

private:
    void restyle(hqxthemekit::ThemeContext *context);

    SpeedChartModel model_;
    double k_;
    QWidget *view_ = nullptr; // the chart library's view; null without the library
};

} // namespace studyresults
