#pragma once
// A wrapping layout: items are placed left to right in their size hints and a new line starts
// when the next item would pass the available width. Lines are leading-aligned and the items of
// a line top-aligned; the first item of a line never wraps, so a too-wide item overflows alone.

#include <optional>
#include <vector>

#include <QLayout>
#include <QPointF>
#include <QSizeF>

namespace designsystem {

struct FlowArrangement {
    QSizeF size{0, 0};           // the used width and the total height
    std::vector<QPointF> points; // the top-leading corner of each item, in order
};

// Places items of the given sizes with `spacing` between neighbours and between lines. Without
// an available width nothing wraps. The size is (0, 0) with no items.
FlowArrangement arrangeFlow(double spacing, std::optional<double> availableWidth,
                            const std::vector<QSizeF> &sizes);

// A QLayout whose geometry comes from arrangeFlow; its height follows its width.
class FlowLayout : public QLayout {
public:
    // `spacing` in pixels (callers pass their spacing already scaled).
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 0);
    ~FlowLayout() override;

    void setFlowSpacing(int spacing);
    int flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The used width and the height of the items laid out in `width` (margins included).
    QSize sizeForWidth(int width) const;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    FlowArrangement arrange(std::optional<double> width) const;

    QList<QLayoutItem *> items_;
    int spacing_ = 0;
};

} // namespace designsystem
