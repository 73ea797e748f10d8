/*
 * Places items in equal cells, row by row, in as many columns as the width allows.
 * arrangeAdaptiveGrid() does all the arithmetic, and both the size queries and setGeometry() call
 * it with the same spec and row height, so the reported height matches the placement. The layout
 * owns its items until takeAt() hands one out.
 */
#include "Features/Compete/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace features::compete {

std::vector<QRectF> arrangeAdaptiveGrid(int count, double width, double rowHeight,
                                        const AdaptiveGridSpec &spec) {
    std::vector<QRectF> cells;
    if (count <= 0)
        return cells;
    const double w = std::max(0.0, std::min(width, spec.maxWidth));
    // n columns need n * minCell + (n - 1) * spacing, hence the extra spacing in the division.
    // With the defaults and a width of 900, 910 / 180 gives 5 columns of (900 - 40) / 5 = 172. A
    // width of 100 gives 0, raised to one column of 100.
    const int columns =
        std::max(1, int(std::floor((w + spec.spacing) / (spec.minCell + spec.spacing))));
    const double cell = std::max(0.0, (w - (columns - 1) * spec.spacing) / columns);
    // Centres the grid when maxWidth caps it: a width of 1000 leaves 50 on each side.
    const double left = (width - w) / 2;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns, column = i % columns;
        cells.emplace_back(left + column * (cell + spec.spacing), row * (rowHeight + spec.spacing),
                           cell, rowHeight);
    }
    return cells;
}

AdaptiveGridLayout::AdaptiveGridLayout(QWidget *parent) : QLayout(parent) {
    // The geometry code does not read the margins, so they are set to zero.
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    // QLayout leaves its items to the subclass, so they are deleted here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void AdaptiveGridLayout::setSpec(const AdaptiveGridSpec &spec) {
    spec_ = spec;
    invalidate();
}

void AdaptiveGridLayout::addItem(QLayoutItem *item) {
    items_.push_back(item);
}

QLayoutItem *AdaptiveGridLayout::itemAt(int index) const {
    // Qt walks a layout until it gets null, so an index past the end must be answered, not
    // asserted.
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem *item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

// Every item counts, and one tall item raises all rows.
int AdaptiveGridLayout::rowHeight() const {
    int h = 0;
    for (QLayoutItem *item : items_)
        h = std::max(h, item->sizeHint().height());
    return h;
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    const auto cells = arrangeAdaptiveGrid(count(), width, rowHeight(), spec_);
    // Cells are filled row by row, so the last one reaches lowest. Seven items 60 high in 5
    // columns make two rows: 60 + 10 + 60 = 130.
    return cells.empty() ? 0 : int(std::ceil(cells.back().bottom()));
}

QSize AdaptiveGridLayout::sizeHint() const {
    const int w = int(spec_.maxWidth);
    return {w, heightForWidth(w)};
}

// At the width of one minimum cell everything stacks in a single column, so this height covers all
// items.
QSize AdaptiveGridLayout::minimumSize() const {
    const int w = int(spec_.minCell);
    return {w, heightForWidth(w)};
}

void AdaptiveGridLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    const auto cells = arrangeAdaptiveGrid(count(), rect.width(), rowHeight(), spec_);
    // Cells start at 0, so they are moved to the rectangle's corner; toAlignedRect() rounds
    // outwards to whole pixels.
    for (std::size_t i = 0; i < cells.size(); ++i)
        items_[i]->setGeometry(cells[i].translated(rect.topLeft()).toAlignedRect());
}

} // namespace features::compete
