#include "HQXThemeKit/ThemePainting.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace hqxthemekit;

namespace {

struct ShadowDifference {
    int level = 0;  // largest difference of a channel
    int pixels = 0; // pixels that differ at all
};

ShadowDifference shadowDifference(const QImage &a, const QImage &b) {
    ShadowDifference w;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(pa) - qRed(pb)), std::abs(qGreen(pa) - qGreen(pb)),
                          std::abs(qBlue(pa) - qBlue(pb)), std::abs(qAlpha(pa) - qAlpha(pb))});
            w.level = std::max(w.level, d);
            w.pixels += d > 0 ? 1 : 0;
        }
    return w;
}

// The stretched shadow is the picture of the whole blurred face, at every size, pixel ratio and
// position a card takes: wide and tall cards, pills, fractional faces, a scrolled painter.
TEST(ShadowPainting, StretchedShadowLooksLikeTheWholeBlurredFace) {
    struct Case {
        QRectF face;
        double radius, blur, dpr;
        QPointF translate;
    };
    const Case cases[] = {
        {{24, 20, 700, 180}, 20, 12, 1, {}},
        {{24, 20, 700, 180}, 20, 12, 2, {}},
        {{24.5, 20.25, 613.5, 97.75}, 20, 12, 1, {}},
        {{24.5, 20.25, 613.5, 97.75}, 20, 12, 2, {}},
        {{30, 30, 500, 300}, 14, 24, 1.5, {}},
        {{30, 30, 500, 300}, 14, 24, 1.25, {}},
        {{16, 16, 420, 44}, 999, 16, 1, {}},       // a pill: the radius is half its height
        {{16, 16, 90, 80}, 20, 12, 1, {}},         // too small to stretch
        {{20, 40, 600, 140}, 20, 10, 1, {0, -17}}, // in a scrolled page
        {{20, 40, 600, 140}, 20, 18, 2, {3, -31}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.face.width() << "x" << c.face.height() << " r"
                                        << c.radius << " b" << c.blur << " dpr " << c.dpr);
        const QColor colour = QColor::fromRgba(0x402B211B);
        const QSize size(static_cast<int>(800 * c.dpr), static_cast<int>(420 * c.dpr));
        QImage stretched(size, QImage::Format_ARGB32_Premultiplied), whole = stretched;
        stretched.setDevicePixelRatio(c.dpr);
        whole.setDevicePixelRatio(c.dpr);
        stretched.fill(Qt::white);
        whole.fill(Qt::white);
        {
            QPainter p(&stretched);
            p.translate(c.translate);
            paintSoftShadow(p, c.face, c.radius, c.blur, colour);
        }
        {
            QPainter p(&whole);
            p.translate(c.translate);
            double m = 0;
            const QImage img = softShadow(c.face.size(), c.radius, c.blur, colour, c.dpr, &m);
            // On whole device pixels, as the stretched one is.
            const QPointF device = (c.face.topLeft() - QPointF(m, m) + c.translate) * c.dpr;
            p.drawImage(QPointF(std::floor(device.x() + 0.5), std::floor(device.y() + 0.5)) /
                                c.dpr -
                            c.translate,
                        img);
        }
        const ShadowDifference w = shadowDifference(stretched, whole);
        EXPECT_EQ(w.level, 0) << w.pixels << " pixels differ";
    }
}

} // namespace
