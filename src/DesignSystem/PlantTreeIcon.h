#pragma once
// The plant of a mastery stage (0 a seed in the ground to 5 a tree in fruit), drawn with
// QPainter in a box of any size. The drawing is pure geometry (plantShapes); the widget paints a
// pixmap cached per level, size, ground and theme.

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <vector>

namespace hqxthemekit {
class ThemeContextTracker;
}

namespace designsystem {

struct PlantShape {
    QPainterPath path;
    bool stroke = false; // else filled (winding)
    QColor color;
    double lineWidth = 0; // strokes, round caps
};

// Stem height of a level in grid units (levels 1 to 5).
double plantStemHeight(int level);
// The shapes in drawing order for a W × H box. Levels outside 0..5 are clamped; `dimmed` is the
// theme's textSecondary colour, which tints the seed and its ground.
std::vector<PlantShape> plantShapes(int level, double width, double height, bool showGround,
                                    const QColor &dimmed);
// The plant drawn into a transparent pixmap of W × H logical pixels, cached.
QPixmap plantPixmap(int level, double width, double height, bool showGround, const QColor &dimmed,
                    double devicePixelRatio);
// "Chưa gặp" below level 1, else "Mức thuộc %lld trên 5" with the clamped level.
QString plantAccessibleName(int level);

class PlantTreeIcon : public QWidget {
    Q_OBJECT

public:
    // `width` and `height` in logical pixels, already scaled by the caller.
    PlantTreeIcon(int level, double width, double height, bool showGround,
                  QWidget *parent = nullptr);
    void setLevel(int level);
    int level() const { return level_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int level_;
    double width_;
    double height_;
    bool showGround_;
    hqxthemekit::ThemeContextTracker *tracker_;
};

} // namespace designsystem
