/*
 * Compares the sliced drawing of a tile face with the same face drawn as one path. Each case is
 * painted twice into transparent images of equal size and pixel ratio, once by paintTileFace and
 * once by reference(), and the largest channel difference decides the result.
 */
#include "HQXThemeKit/ThemeStudioGeometry.h"
#include "HQXThemeKit/ThemeStudioParts.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

using namespace hqxthemekit;

namespace {

// The face as one path, filled and outlined: what the slices must add up to.
QImage reference(const QSize &size, double dpr, const TileStyle &st) {
    // The image is sized in device pixels, so 180 by 120 at ratio 2 gives 360 by 240; with the
    // ratio set on it, painting stays in logical units.
    QImage out((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    // A new QImage has uninitialised pixels, so it must be cleared before blending.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path; moving the path in by half the line width keeps the whole
    // outline inside the tile.
    const double inset = st.lineWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(inset, inset, -inset, -inset),
                         st.radius, st.radius);
    p.fillPath(shape, st.fill);
    p.strokePath(shape, QPen(st.stroke, st.lineWidth));
    return out;
}

// Returns the largest difference in a single channel, alpha included, so one bad pixel cannot be
// averaged away. Both images must have the same size, as b is read at a's coordinates.
int worstChannel(const QImage &a, const QImage &b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            worst =
                std::max({worst, std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                          std::abs(qBlue(pa) - qBlue(pb)), std::abs(qAlpha(pa) - qAlpha(pb))});
        }
    return worst;
}

// Tile faces are stretched from slices of a small face; they must look like the whole path.
TEST(TileFace, SlicesLookLikeTheWholeShape) {
    AppThemeDefinition studio = AppThemeDefinition::classicFallback();
    const struct {
        const char *name;
        QSize size;
        double dpr;
        TileStyle style;
    } cases[] = {
        {"theme tile", {214, 236}, 1, themeTileStyle(studio, false, 1)},
        {"selected theme tile", {214, 236}, 1, themeTileStyle(studio, true, 1)},
        {"scaled font tile", {260, 96}, 1, fontTileStyle(studio, true, 1.35)},
        {"high density", {180, 120}, 2, themeTileStyle(studio, true, 1)},
        {"narrower than its corners", {20, 300}, 1, themeTileStyle(studio, false, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QImage sliced((QSizeF(c.size) * c.dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        sliced.setDevicePixelRatio(c.dpr);
        sliced.fill(Qt::transparent);
        {
            // The painter must be finished before the image is read, hence the inner scope.
            QPainter p(&sliced);
            paintTileFace(p, c.size, c.style);
        }
        // A difference of 2 out of 255 is allowed for rounding in antialiased edges.
        EXPECT_LE(worstChannel(sliced, reference(c.size, c.dpr, c.style)), 2);
    }
}

} // namespace
