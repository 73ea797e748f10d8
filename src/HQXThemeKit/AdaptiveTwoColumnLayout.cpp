/*
 * Positions two items either beside each other or stacked, leaving the arithmetic to
 * arrangeTwoColumns. Both heightForWidth() and setGeometry() go through place() with the same
 * spacing and scale, so the height asked of the parent fits the arrangement later applied.
 * setGeometry() also records which arrangement was chosen.
 */
#include "HQXThemeKit/AdaptiveTwoColumnLayout.h"

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"

#include <QWidget>

#include <cmath>

namespace hqxthemekit {
namespace {

// The width is cut to whole pixels: a 320.7 column is measured at 320, so wrapped text is not
// promised room it lacks.
double itemHeight(QLayoutItem *item, double width) {
    return item->hasHeightForWidth() ? item->heightForWidth(static_cast<int>(width))
                                     : item->sizeHint().height();
}

TwoColumnPlacement place(const QList<QLayoutItem *> &items, const QRectF &area, double spacing,
                         double k) {
    if (items.size() < 2)
        return {};
    const QSizeF a = items[0]->sizeHint(), b = items[1]->sizeHint();
    // First pass for the widths, second for heights at those widths.
    const TwoColumnPlacement widths = arrangeTwoColumns(area, a, b, spacing, k);
    return arrangeTwoColumns(area, a, b, spacing, k, itemHeight(items[0], widths.first.width()),
                             itemHeight(items[1], widths.second.width()));
}

} // namespace

AdaptiveTwoColumnLayout::AdaptiveTwoColumnLayout(double spacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt() unlinks an item before it is deleted and returns null on an empty list, which ends the
// loop.
AdaptiveTwoColumnLayout::~AdaptiveTwoColumnLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// Call once: the order of the calls decides which widget is item 0, and place() looks at no item
// past the second.
void AdaptiveTwoColumnLayout::setColumns(QWidget *first, QWidget *second) {
    addWidget(first);
    addWidget(second);
}

void AdaptiveTwoColumnLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
}
int AdaptiveTwoColumnLayout::count() const {
    return static_cast<int>(m_items.size());
}
QLayoutItem *AdaptiveTwoColumnLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items[index] : nullptr;
}
// The caller owns the item it gets back.
QLayoutItem *AdaptiveTwoColumnLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

double AdaptiveTwoColumnLayout::scale() const {
    return parentWidget() ? ThemeContext::of(parentWidget())->uiScale() : 1.0;
}

QSize AdaptiveTwoColumnLayout::sizeHint() const {
    if (m_items.size() < 2)
        return {};
    const double k = scale();
    const QSize a = m_items[0]->sizeHint(), b = m_items[1]->sizeHint();
    const double w = twoColumnIdealWidth(a.width(), b.width(), m_spacing, k);
    // Rounded up, because a hint of 656 for an ideal 656.5 would fall short of the width needed
    // side by side.
    return QSize(static_cast<int>(std::ceil(w)), std::max(a.height(), b.height()));
}

QSize AdaptiveTwoColumnLayout::minimumSize() const {
    if (m_items.size() < 2)
        return {};
    const QSize a = m_items[0]->minimumSize(), b = m_items[1]->minimumSize();
    // The smallest form is the stacked one: minimums of 200×50 and 300×40 with spacing 16 at scale
    // 1 give 300×106.
    return QSize(std::max(a.width(), b.width()),
                 a.height() + b.height() + static_cast<int>(m_spacing * scale()));
}

int AdaptiveTwoColumnLayout::heightForWidth(int width) const {
    const TwoColumnPlacement p = place(m_items, QRectF(0, 0, width, 0), m_spacing, scale());
    return static_cast<int>(std::ceil(std::max(p.first.bottom(), p.second.bottom())));
}

void AdaptiveTwoColumnLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    const TwoColumnPlacement p = place(m_items, QRectF(rect), m_spacing, scale());
    m_sideBySide = p.sideBySide;
    if (m_items.size() >= 2) {
        // toAlignedRect() grows outwards to whole pixels, so fractional edges do not cut an item.
        m_items[0]->setGeometry(p.first.toAlignedRect());
        m_items[1]->setGeometry(p.second.toAlignedRect());
    }
}

} // namespace hqxthemekit
