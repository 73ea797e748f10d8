#pragma once
// What the screens share when they build widgets from a view model: the model's UTF-8 text as a
// QString, a length in points at the interface scale, a widget's text colour, and emptying a layout
// that is rebuilt, and a symbol before a button's text.

#include <QString>

#include <cmath>
#include <string>

class QAbstractButton;
class QColor;
class QLayout;
class QWidget;

namespace designsystem {

inline QString qs(const std::string &utf8) {
    return QString::fromStdString(utf8);
}

// `points` at the interface scale `k`, rounded to whole pixels.
inline int px(double points, double k) {
    return int(std::round(points * k));
}

// Sets the colour `widget` draws its text in, whether it is a label or a button.
void paintText(QWidget *widget, const QColor &color);

// Takes every item out of `layout`: its widgets are deleted at once and nested layouts are
// emptied the same way and deleted.
void clearLayout(QLayout *layout);

// Puts the symbol `name`, `side` pixels square in `color`, before `button`'s text with a gap of a
// third of its side (the styles leave icon and text touching).
void setLeadingIcon(QAbstractButton *button, const QString &name, int side, const QColor &color);

} // namespace designsystem
