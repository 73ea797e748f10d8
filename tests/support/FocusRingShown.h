// Whether a control shows the keyboard's place with a ring of one colour all round it: drawn when
// the keyboard brought the focus, not after a click, and not without the focus.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

// The pixels of `image` that are exactly `color`.
inline int pixelsOf(const QImage &image, const QColor &color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == color.rgb();
    return n;
}

// `control` and `other` stand in one active window; the focus goes from `other` to `control` by
// a click and by the keyboard. A ring has at least one pixel of `ring` for each pixel of the
// control's longer side.
inline ::testing::AssertionResult showsFocusRing(QWidget *control, QWidget *other,
                                                 const QColor &ring) {
    QWidget *window = control->window();
    other->setFocus(Qt::TabFocusReason);
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    const int away = pixelsOf(control->grab().toImage(), ring);
    control->setFocus(Qt::MouseFocusReason);
    if (!control->hasFocus())
        return ::testing::AssertionFailure() << "the control takes no focus";
    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    const int clicked = pixelsOf(control->grab().toImage(), ring);
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    const int shown = pixelsOf(control->grab().toImage(), ring);
    if (clicked != away)
        return ::testing::AssertionFailure()
               << "a click shows a ring: " << clicked << " against " << away;
    if (shown - away <= std::max(control->width(), control->height()))
        return ::testing::AssertionFailure()
               << "no ring all round: " << shown << " against " << away << " on a "
               << control->width() << "x" << control->height() << " control";
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
