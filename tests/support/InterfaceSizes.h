// Screens checked in the default window, less its menu bar, at every interface size the display
// tab offers: the theme context is attached once, and each size's layouts have settled before
// the check runs.
#pragma once

#include <QWidget>

#include <gtest/gtest.h>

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

} // namespace testsupport
