#pragma once
// The main window's sizes: its default size from the screen, and the `windowSize` launch argument
// ("1280x800").

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace shell {

inline constexpr QSize kMinimumWindowSize{960, 640};

// The screen's visible frame less 40 points on each axis, each kept within 960…1200 × 640…760;
// 1200 × 760 without a screen.
QSize defaultWindowSize(const std::optional<QRect> &visibleFrame);
// The same for the primary screen (else the first one).
QSize defaultWindowSize();

// A window's opening size and least size on a screen whose available area is `available` (none:
// no screen), with `frame` drawn around it by the desktop: each is cut to the area less the frame,
// so the window never opens larger than the screen and its minimum gives way where it cannot fit.
struct WindowSizes {
    QSize size;
    QSize minimum;
    bool operator==(const WindowSizes &) const = default;
};
WindowSizes fitWindowSizes(QSize size, QSize minimum, const std::optional<QRect> &available,
                           const QMargins &frame = {});

// The text split at every "x" with empty pieces dropped and pieces that are not decimal numbers
// dropped; a size when exactly two numbers remain and both are finite and within 1…32767 (a
// window cannot be larger), else none.
std::optional<QSize> parseWindowSize(const QString &text);

} // namespace shell
