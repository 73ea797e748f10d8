#pragma once
// The size of the standard controls (push buttons, combo boxes, line edits, spin boxes), chosen
// from the UI scale of the window they are in, so that they grow with the rest of the interface.

#include <QProxyStyle>

namespace designsystem {

enum class ControlSize { regular, large, extraLarge };

// Large from scale 1.15, extra large from 1.35, regular below.
ControlSize controlSizeFor(double scale);
// The least height of a control of that size at scale `k`, in pixels; 0 for regular, which keeps
// the style's own height.
int minimumControlHeight(ControlSize size, double k);

// The application's style with the controls' heights raised to their control size, the layouts'
// default margins and spacings and the dialogs' text times the UI scale, read from the theme
// context of each control, layout or dialog.
class ControlSizeStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    // A dialog or alert takes the application font at the scale of its window.
    using QProxyStyle::polish;
    void polish(QWidget *widget) override;

    // Puts the style over the application's current one; once per run.
    static void install();
    // Makes the standard controls and the layouts under `root` take their size again, after its
    // scale changed.
    static void refresh(QWidget *root);
};

} // namespace designsystem
