/*
 * Draws a separator: a widget fixed one pixel high and filled with the theme's border colour.
 */
#include "DesignSystem/Divider.h"

#include <QPainter>

namespace designsystem {

Divider::Divider(QWidget *parent) : ThemedWidget(parent) {
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), theme().color.borderColor());
}

} // namespace designsystem
