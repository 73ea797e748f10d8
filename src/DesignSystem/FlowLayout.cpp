/*
 * Breaks a row of items into lines and reports the space they take. arrangeFlow() is plain
 * arithmetic on sizes; the layout class feeds it the size hints of its non-empty items through
 * arrange(). Size queries and setGeometry() share that path, so the height promised for a width
 * matches the placement made at it. Margins are taken off before arranging and added back to the
 * result.
 */
#include "DesignSystem/FlowLayout.h"

#include <algorithm>
#include <cmath>

#include <QWidget>

namespace designsystem {

FlowArrangement arrangeFlow(double spacing, std::optional<double> availableWidth,
                            const std::vector<QSizeF> &sizes) {
    FlowArrangement out;
    if (sizes.empty())
        return out;
    // An infinite limit makes the wrap test below fail for every item, which gives a single line.
    const double maxWidth = availableWidth.value_or(INFINITY);
    double x = 0, y = 0, lineHeight = 0, usedWidth = 0;
    out.points.reserve(sizes.size());
    for (const QSizeF &s : sizes) {
        // The test includes the spacing after the previous item, so an item that ends exactly
        // at the available width stays on its line.
        if (x > 0 && x + s.width() > maxWidth) {
            // With spacing 10, width 100 and items 40, 50 and 30 wide, all 20 high, the second
            // starts at 50 and ends exactly at 100, so it stays. The third would start at 110 and
            // wraps to y = 30; the size is 100 by 50.
            y += lineHeight + spacing;
            x = 0;
            lineHeight = 0;
        }
        out.points.emplace_back(x, y);
        lineHeight = std::max(lineHeight, s.height());
        x += s.width() + spacing;
        // x already includes the gap after this item, which is no part of the used width.
        usedWidth = std::max(usedWidth, x - spacing);
    }
    out.size = QSizeF(usedWidth, y + lineHeight);
    return out;
}

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, so whatever was not taken out by takeAt() is deleted here. The
// widgets behind them belong to their parent widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setFlowSpacing(int spacing) {
    if (spacing == spacing_)
        return;
    spacing_ = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item) {
    items_.append(item);
}

int FlowLayout::count() const {
    return int(items_.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const {
    // QList::value gives null for an index out of range, which is how Qt's loops over a layout
    // find its end.
    return items_.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    // Ownership passes to the caller, as QLayout requires.
    return items_.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

// Hidden items take no place, as in Qt's own layouts.
FlowArrangement FlowLayout::arrange(std::optional<double> width) const {
    std::vector<QSizeF> sizes;
    sizes.reserve(items_.size());
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            sizes.emplace_back(item->sizeHint());
    return arrangeFlow(spacing_, width, sizes);
}

QSize FlowLayout::sizeForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Margins wider than the given width leave 0, not a negative width; each item then gets a line
    // of its own.
    const double inner = std::max(0, width - m.left() - m.right());
    const QSizeF s = arrange(inner).size;
    // Rounded up, so a fractional size never loses part of a pixel.
    return QSize(int(std::ceil(s.width())) + m.left() + m.right(),
                 int(std::ceil(s.height())) + m.top() + m.bottom());
}

int FlowLayout::heightForWidth(int width) const {
    return sizeForWidth(width).height();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSizeF s = arrange(std::nullopt).size;
    return QSize(int(std::ceil(s.width())) + m.left() + m.right(),
                 int(std::ceil(s.height())) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    // The widest item: anything narrower would make that item overflow its line.
    QSize widest;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            widest = widest.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return widest + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const FlowArrangement a = arrange(double(inner.width()));
    // Counts only the items that arrange() measured. The same isEmpty() test must be used in both
    // places, or the points would shift to the wrong items.
    size_t placed = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QPointF p = a.points[placed++];
        item->setGeometry(
            QRect(inner.topLeft() + QPoint(int(std::lround(p.x())), int(std::lround(p.y()))),
                  item->sizeHint()));
    }
}

} // namespace designsystem
