// Screens checked in the default window, less its menu bar, at every interface size the display
// tab offers: the theme context is attached once, and each size's layouts have settled before
// the check runs.
#pragma once

#include <QFontInfo>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "HQXThemeKit/ThemeContext.h"
#include "support/EventLoop.h"

namespace testsupport {

inline constexpr double kInterfaceSizes[] = {1.0, 1.15, 1.35, 1.5};

template <typename Check> void atEveryInterfaceSize(QWidget *view, Check check) {
    auto *context = new hqxthemekit::ThemeContext(view);
    context->attach(view);
    view->setFixedSize(1200, 735);
    for (const double scale : kInterfaceSizes) {
        SCOPED_TRACE(scale);
        context->setUiScale(scale);
        settleLayouts();
        check(scale);
    }
}

// A widget shown under a root: its class, where it stands in the root and its font's size.
struct Placed {
    std::string kind;
    QRect rect;
    int fontPixels = 0;
    bool operator==(const Placed &) const = default;
    friend std::ostream &operator<<(std::ostream &out, const Placed &p) {
        return out << p.kind << " " << p.rect.x() << "," << p.rect.y() << " " << p.rect.width()
                   << "x" << p.rect.height() << " font " << p.fontPixels;
    }
};

// Every widget shown under `root`, in the order of the widget tree: a page restyled in place at a
// size lists as the same page built at that size.
inline std::vector<Placed> placedWidgets(const QWidget *root) {
    std::vector<Placed> out;
    for (const QWidget *w : root->findChildren<QWidget *>())
        if (w->isVisibleTo(root))
            out.push_back({w->metaObject()->className(), QRect(w->mapTo(root, QPoint()), w->size()),
                           QFontInfo(w->font()).pixelSize()});
    return out;
}

} // namespace testsupport
