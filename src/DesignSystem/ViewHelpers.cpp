/*
 * Small widget helpers for text colour, emptying a layout and a button icon with a built-in gap.
 */
#include "DesignSystem/ViewHelpers.h"

#include <QAbstractButton>
#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

#include "DesignSystem/SystemIcons.h"

namespace designsystem {

void paintText(QWidget *widget, const QColor &color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        // An item does not own its widget, so the widget is deleted apart. For a nested layout the
        // item is the layout itself, and deleting the item frees it.
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        delete item;
    }
}

void setLeadingIcon(QAbstractButton *button, const QString &name, int side, const QColor &color) {
    const double ratio = button->devicePixelRatioF();
    const QPixmap symbol = SystemIcons::pixmap(name, side, color, ratio);
    // A third of the side, rounded up: 16 gives 18 / 3 = 6. Without text there is no gap.
    const int gap = button->text().isEmpty() ? 0 : (side + 2) / 3;
    QPixmap padded(int(std::ceil((side + gap) * ratio)), int(std::ceil(side * ratio)));
    padded.setDevicePixelRatio(ratio);
    padded.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is copied into the icon.
        QPainter p(&padded);
        p.drawPixmap(0, 0, symbol);
    }
    button->setIcon(QIcon(padded));
    button->setIconSize(QSize(side + gap, side));
}

} // namespace designsystem
