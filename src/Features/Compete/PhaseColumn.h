#pragma once
// The column of a race phase: its parts stacked at a spacing within margins (both in points,
// times the UI scale), centred in the height or from the top. Where the window is too short, the
// middle part scrolls while the parts above and below it, which answer the learner's keys, stay
// in view; where all fits, it looks as one stack.

#include "HQXThemeKit/ThemedSurfaces.h"

#include <QRect>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace features::compete {

class PhaseColumn : public hqxthemekit::ThemedWidget {
    Q_OBJECT
public:
    enum class Align { centre, top };

    PhaseColumn(double margin, double spacing, Align align, QWidget *parent = nullptr);

    // Above the middle part, always in view.
    void addAbove(QWidget *widget, Qt::Alignment alignment = {});
    // The middle part, which scrolls when the column is too short for it.
    void addMiddle(QWidget *widget, Qt::Alignment alignment = {});
    // Below the middle part, always in view.
    void addBelow(QWidget *widget, Qt::Alignment alignment = {});

    QScrollArea *scrollArea() const { return scroll_; }
    // Whatever `rect` gives (in the coordinates of the middle part's content) is scrolled into
    // view now and whenever the column's layout changes; none leaves the scroll where it is.
    void setKeptInView(std::function<QRect()> rect);
    void keepInView();
    void scrollToTop();

protected:
    void themeChanged() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double margin_;
    double spacing_;
    QVBoxLayout *outer_;
    QVBoxLayout *middle_;
    QScrollArea *scroll_;
    int aboveCount_ = 0;
    std::function<QRect()> kept_;
};

} // namespace features::compete
