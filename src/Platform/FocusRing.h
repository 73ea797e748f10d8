#pragma once
// Where the keyboard is, shown the same way on every control the program paints itself: a ring
// just inside the control's face, drawn while the control holds the focus and its window is
// worked by the keyboard (a Tab or a shortcut moved the focus there, or it was opened from a
// window that was). A click alone shows no ring.

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace platform {

// Whether `widget` shows the keyboard's place now.
bool focusShown(const QWidget *widget);

// The ring's width in pixels at the interface size `scale`.
double focusRingWidth(double scale);

// Draws the ring in `color` inside `face` (the control's painted shape, in its own coordinates),
// its corners following the face's `radius`.
void paintFocusRing(QPainter &painter, const QRectF &face, double radius, const QColor &color,
                    double scale);

} // namespace platform
