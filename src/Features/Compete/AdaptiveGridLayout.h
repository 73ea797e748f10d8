#pragma once
// A grid of adaptive columns: as many columns of at least `minCell` as fit the width (at most
// `maxWidth`), `spacing` apart, widened to fill it; rows as tall as the tallest item; the grid
// centred. Geometry comes from `arrangeAdaptiveGrid`.

#include <QLayout>
#include <QRect>

#include <vector>

namespace features::compete {

struct AdaptiveGridSpec {
    double minCell = 170;
    double spacing = 10;
    double maxWidth = 900;
};

// The cells of `count` items of height `rowHeight` in a rectangle `width` wide starting at 0.
std::vector<QRectF> arrangeAdaptiveGrid(int count, double width, double rowHeight,
                                        const AdaptiveGridSpec &spec);

class AdaptiveGridLayout : public QLayout {
public:
    explicit AdaptiveGridLayout(QWidget *parent = nullptr);
    ~AdaptiveGridLayout() override;

    // Lengths in logical pixels (the owner scales them).
    void setSpec(const AdaptiveGridSpec &spec);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int rowHeight() const;
    std::vector<QLayoutItem *> items_;
    AdaptiveGridSpec spec_;
};

} // namespace features::compete
