#pragma once
// An item's plant inside a ring whose arc fills level / 5 from the top, clockwise; its tooltip
// names the stage and the shortcut that corrects it.

#include <QColor>
#include <QString>
#include <QWidget>

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace designsystem {

struct MasteryRingLook {
    int level = 0;        // clamped 0..5
    double fraction = 0;  // level / 5
    double lineWidth = 0; // max(0.085 × size, 2.2)
    QColor ring;          // green at level 5, amber below
    double plantSide = 0; // 0.68 × size
};
MasteryRingLook masteryRingLook(int level, double size);
QString masteryRingToolTip(int level);
QString masteryRingAccessibleName(int level);

class MasteryRingIcon : public QWidget {
    Q_OBJECT

public:
    // `size` in logical pixels, already scaled by the caller.
    MasteryRingIcon(int level, double size, QWidget *parent = nullptr);
    void setLevel(int level);
    int level() const { return level_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int level_;
    double size_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace designsystem
