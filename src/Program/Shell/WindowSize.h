#pragma once
// The main window's sizes: its default size from the screen, and the `windowSize` launch argument
// ("1280x800").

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

// The text split at every "x" with empty pieces dropped and pieces that are not decimal numbers
// dropped; a size when exactly two numbers remain and both are finite and within 1…32767 (a
// window cannot be larger), else none.
std::optional<QSize> parseWindowSize(const QString &text);

} // namespace shell
