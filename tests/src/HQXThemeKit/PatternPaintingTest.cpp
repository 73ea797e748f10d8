#include "HQXThemeKit/ThemePainting.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace hqxthemekit;

namespace {

// The plain drawing of the shapes: each path filled or stroked once.
void paintReference(QPainter &p, const QList<PatternShape> &shapes) {
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto &s : shapes) {
        if (s.kind == PatternShape::Kind::stroke)
            p.strokePath(s.path,
                         QPen(s.color, s.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        else if (s.kind == PatternShape::Kind::fill)
            p.fillPath(s.path, s.color);
    }
}

int maxDifference(const QImage &a, const QImage &b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(pa[x]) - qRed(pb[x])),
                              std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                              std::abs(qBlue(pa[x]) - qBlue(pb[x])),
                              std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return worst;
}

// Patterns of many parts take faster routes; the picture must stay that of the plain paths.
TEST(PatternPainting, ManyPartPatternsLookLikeTheirPaths) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    t.color.border = QStringLiteral("#202020"); // strong colours show any difference
    t.color.accent = QStringLiteral("#E0301E");
    for (const char *pattern :
         {"halftoneDots", "techGrid", "gridPaper", "crtScanlines", "scanGlow"})
        for (const QSize size : {QSize(2000, 1400), QSize(1440, 900), QSize(220, 150)}) {
            SCOPED_TRACE(testing::Message()
                         << pattern << " " << size.width() << "x" << size.height());
            t.deco.bgLayer = QString::fromUtf8(pattern);
            const auto shapes = patternShapes(t, QSizeF(size));
            QImage fast(size, QImage::Format_ARGB32_Premultiplied), slow = fast;
            fast.fill(Qt::white);
            slow.fill(Qt::white);
            {
                QPainter p(&fast);
                paintPattern(p, shapes);
            }
            {
                QPainter p(&slow);
                paintReference(p, shapes);
                // Radial glows are drawn alike by both; add them to the reference too.
                QList<PatternShape> glows;
                for (const auto &s : shapes)
                    if (s.kind == PatternShape::Kind::radialFill)
                        glows << s;
                paintPattern(p, glows);
            }
            // Where lines cross, antialiased edges are combined by compositing rather than as one
            // area: a few levels at single pixels, never more.
            EXPECT_LE(maxDifference(fast, slow), 8) << pattern;
            int differing = 0; // beyond rounding
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = fast.pixel(x, y), b = slow.pixel(x, y);
                    differing += std::abs(qRed(a) - qRed(b)) > 2 ||
                                         std::abs(qGreen(a) - qGreen(b)) > 2 ||
                                         std::abs(qBlue(a) - qBlue(b)) > 2
                                     ? 1
                                     : 0;
                }
            EXPECT_LT(differing, size.width() * size.height() / 100) << pattern;
        }
}

} // namespace
