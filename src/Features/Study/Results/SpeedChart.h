#pragma once
// The speed of every chunk of the round as one line with a point per chunk (x the chunk's
// position, y its words per minute), and the previous attempt's speed as a dashed rule with its
// label at the rule's top leading end. Colours follow the theme; axes are the chart's own.

#include <QChartView>

#include "Features/Study/Results/ResultViewModel.h"

class QGraphicsSimpleTextItem;
class QLineSeries;

namespace hqxthemekit {
class ThemeContext;
}

namespace studyresults {

class SpeedChart : public QChartView {
    Q_OBJECT

public:
    SpeedChart(const SpeedChartModel &model, double k, QWidget *parent = nullptr);

    // The plotted line and the dashed rule (empty without a previous speed).
    QList<QPointF> linePoints() const;
    QList<QPointF> rulePoints() const;
    QString ruleLabel() const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle(hqxthemekit::ThemeContext *context);
    void placeLabel();

    SpeedChartModel model_;
    double k_;
    QLineSeries *line_;
    QLineSeries *rule_ = nullptr;
    QGraphicsSimpleTextItem *label_ = nullptr;
};

} // namespace studyresults
