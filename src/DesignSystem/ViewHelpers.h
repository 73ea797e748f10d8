#pragma once
// What the screens share when they build widgets from a view model: the model's UTF-8 text as a
// QString, a length in points at the interface scale, and emptying a layout that is rebuilt.

#include <QString>

#include <cmath>
#include <string>

class QLayout;

namespace designsystem {

inline QString qs(const std::string &utf8) {
    return QString::fromStdString(utf8);
}

// `points` at the interface scale `k`, rounded to whole pixels.
inline int px(double points, double k) {
    return int(std::round(points * k));
}

// Takes every item out of `layout`: its widgets are deleted at once and nested layouts are
// emptied the same way and deleted.
void clearLayout(QLayout *layout);

} // namespace designsystem
