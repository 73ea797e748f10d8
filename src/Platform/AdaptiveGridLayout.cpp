/*
 * Lays out items in a grid whose column count is worked out from the width at hand. arrange() does
 * the work for both measuring and placing, so the height reported by heightForWidth() matches what
 * setGeometry() later uses. The column rule is a replaceable function, and columnsAt() guards its
 * result. The layout owns its items and deletes those still held when it is destroyed.
 */
#include "Platform/AdaptiveGridLayout.h"

#include <algorithm>
#include <cmath>

namespace platform {

int adaptiveColumns(double width, double minWidth, double spacing) {
    if (minWidth <= 0)
        return 1;
    // n columns need n * minWidth + (n - 1) * spacing, hence the extra spacing on both sides of
    // the division. Width 500, minimum 150 and spacing 10 give 510 / 160, so 3 columns.
    return std::max(1, int(std::floor((width + spacing) / (minWidth + spacing))));
}

int firstFitColumns(double width, double minWidth, double spacing,
                    const std::vector<int> &choices) {
    // The order of the choices matters: list larger counts first, or a small one that fits hides
    // them. With {4, 2, 1}, width 500, minimum 150 and spacing 10, four need 630 and two need 310,
    // so 2 is returned.
    for (int c : choices)
        if (c * minWidth + (c - 1) * spacing <= width)
            return c;
    return choices.empty() ? 1 : choices.back();
}

AdaptiveGridLayout::AdaptiveGridLayout(std::function<int(double)> columnsFor, int columnSpacing,
                                       int rowSpacing, QWidget *parent)
    : QLayout(parent), columnsFor_(std::move(columnsFor)), columnSpacing_(columnSpacing),
      rowSpacing_(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void AdaptiveGridLayout::setSpacings(int columnSpacing, int rowSpacing) {
    columnSpacing_ = columnSpacing;
    rowSpacing_ = rowSpacing;
    invalidate();
}

void AdaptiveGridLayout::setColumnsRule(std::function<int(double)> columnsFor) {
    columnsFor_ = std::move(columnsFor);
    invalidate();
}

int AdaptiveGridLayout::columnsAt(int width) const {
    // At least 1, because arrange() divides by this number and takes a remainder with it.
    return std::max(1, columnsFor_ ? columnsFor_(width) : 1);
}

void AdaptiveGridLayout::addItem(QLayoutItem *item) {
    items_.append(item);
}

int AdaptiveGridLayout::count() const {
    return int(items_.size());
}

QLayoutItem *AdaptiveGridLayout::itemAt(int index) const {
    // value() gives null for an index out of range, which Qt relies on when it walks a layout's
    // items.
    return items_.value(index);
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

int AdaptiveGridLayout::arrange(const QRect &rect, bool apply) const {
    const int columns = columnsAt(rect.width());
    // Kept as a fraction so that rounding does not add up along the row. Width 310 with 3 columns
    // and spacing 10 gives 96.67, so the cells start at 0, 107 and 213, each 96 wide.
    const double cell =
        std::max(0.0, (rect.width() - (columns - 1) * columnSpacing_) / double(columns));
    int y = rect.y();
    int placed = 0;
    QList<QLayoutItem *> row;
    // Closes a row: its height must be known from all its items before any of them is placed.
    auto flush = [&] {
        if (row.isEmpty())
            return;
        int height = 0;
        for (QLayoutItem *item : row)
            height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(int(cell))
                                                                : item->sizeHint().height());
        if (apply)
            for (int i = 0; i < row.size(); ++i) {
                const int x = rect.x() + int(std::lround(i * (cell + columnSpacing_)));
                row[i]->setGeometry(QRect(x, y, int(cell), height));
            }
        y += height + rowSpacing_;
        row.clear();
    };
    for (QLayoutItem *item : items_) {
        // Hidden items take no cell, so the following ones move up without a gap.
        if (item->isEmpty())
            continue;
        row.append(item);
        if (++placed % columns == 0)
            flush();
    }
    // Places a last row that is not full; does nothing when the row is empty.
    flush();
    // Each closed row added rowSpacing_ below itself, so the one after the last row is taken off.
    return placed ? y - rowSpacing_ - rect.y() : 0;
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize AdaptiveGridLayout::sizeHint() const {
    int width = 0;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            width += item->sizeHint().width() + columnSpacing_;
    // The loop added one spacing too many; max covers a layout without visible items.
    width = std::max(0, width - columnSpacing_);
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGridLayout::minimumSize() const {
    QSize widest;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            widest = widest.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    // The height is left at 0 because it depends on the width and comes from heightForWidth().
    return QSize(widest.width() + m.left() + m.right(), 0);
}

void AdaptiveGridLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

} // namespace platform
