/*
 * Works out window sizes as plain arithmetic on rectangles and text; only the `defaultWindowSize`
 * without arguments asks the platform for a screen.
 */
#include "Program/Shell/WindowSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace shell {

QSize defaultWindowSize(const std::optional<QRect> &visibleFrame) {
    int width = 1400, height = 860;
    if (visibleFrame) {
        width = visibleFrame->width() - 40;
        height = visibleFrame->height() - 40;
    }
    // The lower bound is applied last and wins: a 1366 by 728 area gives 1200 by 688, but 800 by
    // 600 gives 960 by 640, larger than the area. `fitWindowSizes` can bound that.
    return {std::max(std::min(width, 1200), 960), std::max(std::min(height, 760), 640)};
}

QSize defaultWindowSize() {
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    return defaultWindowSize(screen ? std::optional<QRect>(screen->availableGeometry())
                                    : std::nullopt);
}

WindowSizes fitWindowSizes(QSize size, QSize minimum, const std::optional<QRect> &available,
                           const QMargins &frame) {
    if (!available)
        return {size, minimum};
    // At least one pixel each way remains, even when the frame's margins exceed the available
    // area.
    const QSize room = available->size().shrunkBy(frame).expandedTo(QSize(1, 1));
    return {size.boundedTo(room), minimum.boundedTo(room)};
}

std::optional<QSize> parseWindowSize(const QString &text) {
    std::vector<double> numbers;
    for (const QString &piece : text.split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double v = piece.toDouble(&ok);
        // Pieces that aren't numbers are skipped, and exactly two numbers must remain: "1200x760"
        // passes, "1200" doesn't.
        if (ok)
            numbers.push_back(v);
    }
    if (numbers.size() != 2)
        return std::nullopt;
    for (double v : numbers)
        if (!std::isfinite(v) || v < 1 || v > 32767)
            return std::nullopt;
    return QSize(int(std::lround(numbers[0])), int(std::lround(numbers[1])));
}

} // namespace shell
