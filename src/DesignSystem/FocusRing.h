#pragma once
// The keyboard's place on the controls the screens paint themselves, in the theme's focus
// colour (its accent; the text on the accent over a face filled with it), the same ring on
// every one of them.

#include <QRectF>

class QPainter;
class QWidget;

namespace designsystem {

// Draws the ring inside `face`, with the face's corner `radius`, when `widget` shows the focus;
// `onAccent` for a face filled with the accent colour.
void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &face, double radius,
                    bool onAccent = false);

} // namespace designsystem
