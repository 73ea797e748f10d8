/*
 * Decides when a painted control shows keyboard focus and strokes the ring inside its face.
 */
#include "Platform/FocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>

namespace platform {

bool focusShown(const QWidget *widget) {
    return widget && widget->hasFocus() &&
           widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

double focusRingWidth(double scale) {
    return std::max(2.0, 2.0 * scale);
}

void paintFocusRing(QPainter &painter, const QRectF &face, double radius, const QColor &color,
                    double scale) {
    const double width = focusRingWidth(scale);
    // A stroke is centred on its path, so insetting by half the width keeps it within the face. A
    // 40 by 20 face with radius 6 at scale 1 gives a 38 by 18 path with radius 5.
    const QRectF ring = face.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    if (ring.width() <= 0 || ring.height() <= 0)
        return;
    const double r = std::clamp(radius - width / 2, 0.0, std::min(ring.width(), ring.height()) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawRoundedRect(ring, r, r);
    painter.restore();
}

} // namespace platform
