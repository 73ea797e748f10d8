/*
 * Turns lengths given in points into whole units at the context's interface size and sets them on
 * layouts and widgets. The three functions hand a tracker a callback that works from the stored
 * points, so rounding does not build up from one size to the next.
 */
#include "DesignSystem/ScaledLengths.h"

#include <QGridLayout>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <cmath>

#include "HQXThemeKit/ThemeContext.h"

namespace designsystem {

namespace {

// Halves round away from zero: at a scale of 1.25, 10 points give 12.5 and so 13.
int at(double points, const hqxthemekit::ThemeContext *c) {
    return int(std::lround(points * c->uiScale()));
}

} // namespace

void keepSpacing(QWidget *owner, QLayout *layout, double points) {
    new hqxthemekit::ThemeContextTracker(
        owner, [l = QPointer<QLayout>(layout), points](hqxthemekit::ThemeContext *c) {
            // qobject_cast of null is null, so once the layout is gone neither branch runs.
            if (auto *grid = qobject_cast<QGridLayout *>(l.data())) {
                grid->setHorizontalSpacing(at(points, c));
                grid->setVerticalSpacing(at(points, c));
            } else if (l) {
                l->setSpacing(at(points, c));
            }
        });
}

void keepMargins(QWidget *owner, QLayout *layout, double left, double top, double right,
                 double bottom) {
    new hqxthemekit::ThemeContextTracker(owner, [l = QPointer<QLayout>(layout), left, top, right,
                                                 bottom](hqxthemekit::ThemeContext *c) {
        if (l)
            l->setContentsMargins(at(left, c), at(top, c), at(right, c), at(bottom, c));
    });
}

void keepPadding(QWidget *widget, double left, double top, double right, double bottom) {
    new hqxthemekit::ThemeContextTracker(
        widget, [widget, left, top, right, bottom](hqxthemekit::ThemeContext *c) {
            widget->setContentsMargins(at(left, c), at(top, c), at(right, c), at(bottom, c));
        });
}

} // namespace designsystem
