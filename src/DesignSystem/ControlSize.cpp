#include "DesignSystem/ControlSize.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

#include "HQXThemeKit/ThemeContext.h"

namespace designsystem {

ControlSize controlSizeFor(double scale) {
    if (scale >= 1.35)
        return ControlSize::extraLarge;
    if (scale >= 1.15)
        return ControlSize::large;
    return ControlSize::regular;
}

int minimumControlHeight(ControlSize size, double k) {
    // Points before the scale: the heights of large and extra large push buttons.
    switch (size) {
    case ControlSize::regular:
        return 0;
    case ControlSize::large:
        return int(std::lround(28 * k));
    case ControlSize::extraLarge:
        return int(std::lround(36 * k));
    }
    return 0;
}

QSize ControlSizeStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                         const QSize &size, const QWidget *widget) const {
    QSize out = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (!widget)
        return out;
    switch (type) {
    case CT_PushButton:
    case CT_ComboBox:
    case CT_LineEdit:
    case CT_SpinBox: {
        const double k = hqxthemekit::ThemeContext::of(widget)->uiScale();
        out.setHeight(std::max(out.height(), minimumControlHeight(controlSizeFor(k), k)));
        return out;
    }
    default:
        return out;
    }
}

int ControlSizeStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                  const QWidget *widget) const {
    const int base = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_LayoutLeftMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutBottomMargin:
    case PM_LayoutHorizontalSpacing:
    case PM_LayoutVerticalSpacing:
        // A layout that sets none of its own lengths takes the style's, in points too.
        if (widget && base > 0)
            return int(std::lround(base * hqxthemekit::ThemeContext::of(widget)->uiScale()));
        return base;
    default:
        return base;
    }
}

void ControlSizeStyle::polish(QWidget *widget) {
    QProxyStyle::polish(widget);
    if (widget->isWindow() && qobject_cast<QDialog *>(widget))
        hqxthemekit::followApplicationFont(widget);
}

void ControlSizeStyle::install() {
    if (!qApp || dynamic_cast<ControlSizeStyle *>(QApplication::style()))
        return;
    // Over the style in force (the theme's own, say): the proxy takes it over, so the
    // application does not delete it when the proxy replaces it.
    QApplication::setStyle(new ControlSizeStyle(QApplication::style()));
}

void ControlSizeStyle::refresh(QWidget *root) {
    // The controls keep their size hint until their style changes.
    const auto again = [](QWidget *w) {
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(w, &change);
        w->updateGeometry();
    };
    for (auto *w : root->findChildren<QAbstractButton *>())
        again(w);
    for (auto *w : root->findChildren<QComboBox *>())
        again(w);
    for (auto *w : root->findChildren<QLineEdit *>())
        again(w);
    for (auto *w : root->findChildren<QAbstractSpinBox *>())
        again(w);
    // The layouts read their default lengths again.
    for (auto *layout : root->findChildren<QLayout *>())
        layout->invalidate();
}

} // namespace designsystem
