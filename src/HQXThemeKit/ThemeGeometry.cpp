/*
 * Turns a theme, a size and a scale factor into the rectangles, paths, colours and widths that
 * drawing code needs; nothing is painted here and no state is kept between calls. Segmented
 * controls go from segmentedMetrics to segmentRects, and segmentedTrackSize measures those same
 * rectangles, so both must get the same metrics and labels. Cards go from cardStyle to
 * cardOutsets, which also asks cornerDecoration and decorationBounds how far ornaments stick out.
 * Backgrounds and ornaments come back as lists in drawing order. Style names in the theme are
 * compared exactly, and an unknown one falls back to a plain look or an empty list.
 */
#include "HQXThemeKit/ThemeGeometry.h"

#include "HQXThemeKit/ThemeContrastChecker.h"

#include <QFontMetricsF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace hqxthemekit {
namespace {

// The stride a, a + s, a + 2s, ... <= limit.
template <typename F> void stride(double a, double limit, double s, F &&f) {
    // The step must be positive and the limit must not be NaN, or the loop would not end. A value
    // equal to the limit is still visited.
    for (int i = 0;; ++i) {
        // Multiplying instead of adding the step repeatedly keeps rounding errors from piling up
        // over many lines.
        const double v = a + i * s;
        if (v > limit)
            break;
        f(v);
    }
}

PatternShape fill(QPainterPath path, QColor c) {
    PatternShape s;
    s.kind = PatternShape::Kind::fill;
    s.path = std::move(path);
    s.color = c;
    return s;
}

PatternShape stroke(QPainterPath path, QColor c, double width) {
    PatternShape s;
    s.kind = PatternShape::Kind::stroke;
    s.path = std::move(path);
    s.color = c;
    s.lineWidth = width;
    return s;
}

// The gradient's centre and radius are given apart from the ellipse, so the ellipse may cut the
// gradient off before its end.
PatternShape radial(const QRectF &ellipse, QColor c, QPointF center, double radius) {
    PatternShape s;
    s.kind = PatternShape::Kind::radialFill;
    s.path.addEllipse(ellipse);
    s.color = c;
    s.center = center;
    s.radius = radius;
    return s;
}

QPainterPath ellipse(const QRectF &r) {
    QPainterPath p;
    p.addEllipse(r);
    return p;
}

// Region under a quadratic curve from (0, y0) to (W, y1), closed along the bottom edge.
QPainterPath hill(double w, double h, double y0, QPointF control, double y1) {
    QPainterPath p;
    p.moveTo(0, y0);
    p.quadTo(control, QPointF(w, y1));
    p.lineTo(w, h);
    p.lineTo(0, h);
    p.closeSubpath();
    return p;
}

// Lines start at 0 and include the far edge when it is a multiple of the step: a width of 64 with
// step 32 gives x = 0, 32 and 64.
QPainterPath gridLines(double w, double h, double step) {
    QPainterPath p;
    stride(0, w, step, [&](double x) {
        p.moveTo(x, 0);
        p.lineTo(x, h);
    });
    stride(0, h, step, [&](double y) {
        p.moveTo(0, y);
        p.lineTo(w, y);
    });
    return p;
}

QPainterPath horizontalLines(double w, double h, double step) {
    QPainterPath p;
    stride(0, h, step, [&](double y) {
        p.moveTo(0, y);
        p.lineTo(w, y);
    });
    return p;
}

// The position is the rectangle's centre, not its corner, and the rotation is in degrees about
// that centre, as decorationBounds applies it.
DecorationElement rectElement(QPointF center, QSizeF size, QColor color, double rotation = 0,
                              double cornerRadius = 0) {
    DecorationElement e;
    e.kind = DecorationElement::Kind::fillRect;
    e.center = center;
    e.size = size;
    e.fill = color;
    e.rotation = rotation;
    e.cornerRadius = cornerRadius;
    return e;
}

} // namespace

QColor tokenColor(const QString &hex, double opacity) {
    QColor c = colorFromHex(hex);
    // Multiplies the alpha the colour already has instead of replacing it: alpha 0.5 with opacity
    // 0.24 gives 0.12.
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

SegmentedMetrics segmentedMetrics(const AppThemeDefinition &t, double k) {
    SegmentedMetrics m;
    const QString &style = t.shape.tabStyle;
    m.look = style == u"pill"        ? SegmentedLook::pill
             : style == u"square"    ? SegmentedLook::square
             : style == u"underline" ? SegmentedLook::underline
                                     : SegmentedLook::standard;
    // The radii are capped before scaling, so the caps grow with k. A chip radius of 8 gives 10
    // and 8 times k; one of 20 gives 16 and 12 times k.
    m.outerRadius = std::min(t.radius.chip + 2, 16.0) * k;
    m.innerRadius = std::min(t.radius.chip, 12.0) * k;
    m.selectedRadius =
        m.look == SegmentedLook::square ? std::min(t.radius.button, 8.0) * k : m.innerRadius;
    m.spacing = (m.look == SegmentedLook::square ? 4 : 2) * k;
    m.padding = 3 * k;
    // Not scaled by k. The floor keeps the line visible: a border of 1 gives 0.8, a border of 2
    // gives 1.5.
    m.strokeWidth = std::max(0.75 * t.border.width, 0.8);
    m.segmentPadH = 10 * k;
    m.segmentPadV = 6 * k;
    m.underlineHeight = 2.5 * k;
    m.underlineInset = 6 * k;
    return m;
}

// Rectangles in the track's own coordinates, in label order. With the standard look at k = 1,
// labels of 40x14 and 60x14 give a 60x26 segment at x = 3 and an 80x26 one at x = 65.
QList<QRectF> segmentRects(const QList<QSizeF> &labels, const SegmentedMetrics &m) {
    double rowHeight = 0;
    for (const auto &l : labels)
        rowHeight = std::max(rowHeight, l.height() + 2 * m.segmentPadV);
    QList<QRectF> out;
    double x = m.padding;
    for (const auto &l : labels) {
        const QSizeF s(l.width() + 2 * m.segmentPadH, l.height() + 2 * m.segmentPadV);
        // A segment lower than the tallest one is centred in the row rather than stretched to it.
        out.append(QRectF(QPointF(x, m.padding + (rowHeight - s.height()) / 2), s));
        x += s.width() + m.spacing;
    }
    return out;
}

// The width comes from the last segment's right edge, so no spacing is counted after it. The two
// labels of 40x14 and 60x14 end at 145, which gives a track of 148x32. With no labels only the
// padding remains.
QSizeF segmentedTrackSize(const QList<QSizeF> &labels, const SegmentedMetrics &m) {
    const QList<QRectF> rects = segmentRects(labels, m);
    double w = 0, h = 0;
    for (const auto &r : rects) {
        w = r.right() - m.padding;
        h = std::max(h, r.height());
    }
    return {w + 2 * m.padding, h + 2 * m.padding};
}

// The narrowest width at which both columns fit side by side, each raised to the scaled minimum.
// arrangeTwoColumns uses it as its switching point, so the two must keep agreeing.
double twoColumnIdealWidth(double firstIdeal, double secondIdeal, double spacing, double k) {
    const double minW = twoColumnMinWidth * k;
    return spacing * k + std::max(firstIdeal, minW) + std::max(secondIdeal, minW);
}

// Side by side when the ideal width fits, otherwise stacked. A negative height-for-width means it
// was not measured, and the ideal height is used instead. The area's height is not consulted, so
// the result may be taller than the area.
TwoColumnPlacement arrangeTwoColumns(const QRectF &area, const QSizeF &firstIdeal,
                                     const QSizeF &secondIdeal, double spacing, double k,
                                     double firstHeightForWidth, double secondHeightForWidth) {
    TwoColumnPlacement p;
    const double minW = twoColumnMinWidth * k;
    const double gap = spacing * k;
    const double ideal = twoColumnIdealWidth(firstIdeal.width(), secondIdeal.width(), spacing, k);
    if (ideal <= area.width()) {
        p.sideBySide = true;
        // Leftover width is shared equally, so the columns and the gap fill the area exactly.
        // Ideals of 200 and 300, both above the minimum, with a gap of 20 in a width of 600 leave
        // 80, giving columns of 240 and 340.
        const double extra = (area.width() - ideal) / 2;
        const double w1 = std::max(firstIdeal.width(), minW) + extra;
        const double w2 = std::max(secondIdeal.width(), minW) + extra;
        const double h1 = firstHeightForWidth >= 0 ? firstHeightForWidth : firstIdeal.height();
        const double h2 = secondHeightForWidth >= 0 ? secondHeightForWidth : secondIdeal.height();
        p.first = QRectF(area.left(), area.top(), w1, h1);
        p.second = QRectF(area.left() + w1 + gap, area.top(), w2, h2);
        return p;
    }
    // Stacked columns are capped at the area's width and centred, and the minimum width no longer
    // applies.
    const double w1 = std::min(firstIdeal.width(), area.width());
    const double w2 = std::min(secondIdeal.width(), area.width());
    const double h1 = firstHeightForWidth >= 0 ? firstHeightForWidth : firstIdeal.height();
    const double h2 = secondHeightForWidth >= 0 ? secondHeightForWidth : secondIdeal.height();
    p.first = QRectF(area.left() + (area.width() - w1) / 2, area.top(), w1, h1);
    p.second = QRectF(area.left() + (area.width() - w2) / 2, area.top() + h1 + gap, w2, h2);
    return p;
}

double progressFraction(double value, double total) {
    // Written as a negation so that a NaN total is caught along with zero and negative ones.
    if (!(total > 0))
        return 0;
    const double q = value / total;
    // A NaN value, or infinity over infinity, would pass through std::clamp unchanged, so it is
    // turned into 0 first.
    if (std::isnan(q))
        return 0;
    return std::clamp(q, 0.0, 1.0);
}

ProgressGeometry progressGeometry(const AppThemeDefinition &t, double value, double total,
                                  double barWidth, double height, double k) {
    ProgressGeometry g;
    const double f = progressFraction(value, total);
    const double h = height * k;
    g.radius = std::min(h / 2, t.radius.chip * k);
    g.track = QRectF(0, 0, barWidth, h);
    // Any progress above zero fills at least a square as wide as the bar is high, leaving room for
    // the rounded ends. At height 8 and width 200, 1% would be 2 wide but becomes 8. Zero progress
    // leaves the fill at its default.
    const double w = std::max(f > 0 ? h : 0.0, barWidth * f);
    if (w > 0)
        g.fill = QRectF(0, 0, w, h);
    return g;
}

CardStyle cardStyle(const AppThemeDefinition &t, double k, std::optional<double> padding,
                    bool decorated) {
    CardStyle s;
    s.radius = t.radius.card * k;
    // A padding passed in is taken as it is, already scaled; only the default is multiplied by k.
    s.padding = padding.value_or(18 * k);
    // These two ornaments belong to the card's look, so they are on even when the caller does not
    // ask for decoration.
    s.decorate =
        decorated || t.deco.cornerDeco == u"hudBrackets" || t.deco.cornerDeco == u"pixelCorners";
    s.glass = t.shape.cardVariant == u"glass" && t.deco.usesBlur;
    s.glassTintOpacity = t.isDark ? 0.48 : 0.65;
    const QString &b = t.border.style;
    s.border = b == u"dashed"   ? BorderLook::dashed
               : b == u"double" ? BorderLook::doubleLine
               : b == u"glow"   ? BorderLook::glow
                                : BorderLook::solid;
    s.borderWidth = t.border.width;
    s.borderOpacity = s.border == BorderLook::glow ? 0.85 : 1.0;
    s.innerBorderRadius = std::max(0.0, t.radius.card * k - 3);
    s.innerBorderInset = 4;
    s.shadow = t.shadow.style == u"hard"   ? ShadowLook::hard
               : t.shadow.style == u"none" ? ShadowLook::none
                                           : ShadowLook::soft;
    s.shadowOffset = QPointF(t.shadow.offsetX * k, t.shadow.offsetY * k);
    // Only a soft shadow blurs; a hard one is a sharp copy moved by the offset.
    s.shadowBlur = s.shadow == ShadowLook::soft ? t.shadow.blur * k : 0;
    s.shadowColor =
        s.shadow == ShadowLook::none ? QColor(Qt::transparent) : colorFromHex(t.shadow.color);
    return s;
}

// The room to leave around a card for its shadow and ornaments. The style must come from cardStyle
// with the same theme and k.
QMarginsF cardOutsets(const AppThemeDefinition &t, double k, const CardStyle &s) {
    QMarginsF m;
    const double ox = s.shadowOffset.x(), oy = s.shadowOffset.y();
    if (s.shadow == ShadowLook::soft && s.shadowColor.alpha() > 0) {
        const double b = s.shadowBlur;
        // The blur spreads to all sides and the offset shifts it: blur 10 with offset (0, 4) needs
        // 10 left, 6 above, 10 right and 14 below.
        m = QMarginsF(std::max(0.0, b - ox), std::max(0.0, b - oy), std::max(0.0, b + ox),
                      std::max(0.0, b + oy));
    } else if (s.shadow == ShadowLook::hard) {
        m = QMarginsF(std::max(0.0, -ox), std::max(0.0, -oy), std::max(0.0, ox), std::max(0.0, oy));
    }
    // Decorations may reach past the frame (tape strips over the top edge).
    const QSizeF nominal(400, 200);
    // Ornaments are anchored to the edges, so a nominal card shows the overhang of any card large
    // enough not to meet cornerDecoration's minimum positions.
    const QRectF bounds = decorationBounds(cornerDecoration(t, nominal, k));
    if (!bounds.isEmpty()) {
        // The larger of shadow and ornament counts, not their sum. Masking tape at k = 1 rises
        // about 7.1 above the frame, so without a shadow the top margin rounds up to 8.
        m.setLeft(std::max(m.left(), -bounds.left()));
        m.setTop(std::max(m.top(), -bounds.top()));
        m.setRight(std::max(m.right(), bounds.right() - nominal.width()));
        m.setBottom(std::max(m.bottom(), bounds.bottom() - nominal.height()));
    }
    return QMarginsF(std::ceil(m.left()), std::ceil(m.top()), std::ceil(m.right()),
                     std::ceil(m.bottom()));
}

BadgeStyle badgeStyle(const AppThemeDefinition &t, double k, const QString &text) {
    BadgeStyle b;
    b.label = t.font.uppercaseLabels ? text.toUpper() : text;
    b.font = t.fontSpec(11, k, QFont::DemiBold, std::nullopt, ThemeFontRole::body);
    b.padH = 9 * k;
    b.padV = 3.5 * k;
    b.radius = std::min(14 * k, t.radius.chip * k);
    // Two fixed steps, not scaled by k: borders thicker than 1.5 get a 1.5 outline, others 0.7.
    b.outlineWidth = t.border.width > 1.5 ? 1.5 : 0.7;
    return b;
}

// Background shapes from back to front. Shapes may reach past the given size, since nothing is
// clipped here.
QList<PatternShape> patternShapes(const AppThemeDefinition &t, const QSizeF &size) {
    QList<PatternShape> out;
    const double w = size.width(), h = size.height();
    // Also rejects NaN, which as a limit would keep stride running forever.
    if (!(w > 0) || !(h > 0))
        return out;
    const ThemeColorTokens &c = t.color;
    const bool dark = t.isDark;
    const QString &kind = t.deco.bgLayer;

    if (kind == u"classicPaper") {
        const double m = 0.24 * std::min(w, h);
        // Two discs at the upper right, then two hills. The second hill starts lower and is drawn
        // later, so it reads as the nearer one.
        out << fill(ellipse({0.72 * w, 0.08 * h, 1.4 * m, 1.4 * m}),
                    tokenColor(c.accent, dark ? 0.14 : 0.09))
            << fill(ellipse({0.76 * w, 0.12 * h, 0.72 * m, 0.72 * m}),
                    tokenColor(c.warning, dark ? 0.16 : 0.10))
            << fill(hill(w, h, 0.84 * h, {0.38 * w, 0.66 * h}, 0.78 * h),
                    tokenColor(c.accent, dark ? 0.13 : 0.06))
            << fill(hill(w, h, 0.91 * h, {0.64 * w, 0.75 * h}, 0.88 * h),
                    tokenColor(c.secondaryAccent, dark ? 0.12 : 0.06));
    } else if (kind == u"halftoneDots") {
        QPainterPath dots;
        stride(10, w, 20, [&](double x) {
            stride(10, h, 20, [&](double y) { dots.addEllipse(x - 1.3, y - 1.3, 2.6, 2.6); });
        });
        out << fill(dots, tokenColor(c.border, dark ? 0.14 : 0.12));
    } else if (kind == u"inkMoon") {
        // This is the moon's full width, not its radius.
        const double r = 0.22 * std::min(w, h);
        const QRectF disc(w - 1.45 * r, 0.10 * h, r, r);
        const double g = 0.22 * r;
        // The halo is drawn over the disc and covers it too, so the disc carries both tints and
        // the ring around it only the fainter one.
        out << fill(ellipse(disc), tokenColor(c.textSecondary, 0.09))
            << fill(ellipse(disc.adjusted(-g, -g, g, g)), tokenColor(c.textSecondary, 0.04))
            << fill(hill(w, h, 0.80 * h, {0.45 * w, 0.88 * h}, 0.74 * h), tokenColor(c.text, 0.05));
    } else if (kind == u"auroraOrbs") {
        const double m = std::max(w, h);
        const double a = 0.55 * m, b = 0.50 * m;
        // Each gradient is centred on its own ellipse. Its radius of 0.55 exceeds the ellipse's
        // half-width of 0.5, so the rim cuts it at about 91% of its run.
        out << radial({-0.28 * a, -0.30 * a, a, a}, tokenColor(c.accent, 0.22),
                      {0.22 * a, 0.20 * a}, 0.55 * a)
            << radial({w - 0.72 * b, h - 0.65 * b, b, b}, tokenColor(c.secondaryAccent, 0.22),
                      {w - 0.22 * b, h - 0.15 * b}, 0.55 * b);
    } else if (kind == u"techGrid") {
        out << stroke(gridLines(w, h, 32), tokenColor(c.accent, 0.07), 0.7);
    } else if (kind == u"scanGlow") {
        // The lines never overlap, so one path strokes exactly like one stroke per line.
        out << stroke(horizontalLines(w, h, 6), tokenColor(c.accent, 0.04), 1);
        const double cc = 0.52 * std::max(w, h);
        out << radial({w - 0.70 * cc, -0.25 * cc, cc, cc}, tokenColor(c.secondaryAccent, 0.22),
                      {w - 0.20 * cc, 0.25 * cc}, 0.52 * cc);
    } else if (kind == u"crtScanlines") {
        out << stroke(horizontalLines(w, h, 5), tokenColor(c.accent, 0.06), 1);
    } else if (kind == u"floatingBlobs") {
        const double m = std::min(w, h);
        const double d1 = 0.45 * m, d2 = 0.38 * m;
        out << fill(ellipse({0.76 * w, -0.28 * d1, d1, d1}), tokenColor(c.accent, 0.10))
            << fill(ellipse({-0.28 * d2, 0.68 * h, d2, d2}), tokenColor(c.secondaryAccent, 0.10));
    } else if (kind == u"gridPaper") {
        QPainterPath margin;
        // The margin sits at a fixed x between the grid lines at 24 and 48, and is drawn after the
        // grid to lie on top.
        margin.moveTo(34, 0);
        margin.lineTo(34, h);
        out << stroke(gridLines(w, h, 24), tokenColor(c.border, 0.40), 0.7)
            << stroke(margin, tokenColor(c.danger, 0.24), 1.2);
    } else if (kind == u"pixelStars") {
        static constexpr double stars[6][2] = {{0.14, 0.14}, {0.86, 0.18}, {0.28, 0.36},
                                               {0.90, 0.50}, {0.16, 0.72}, {0.78, 0.84}};
        const QColor col = tokenColor(c.accent, 0.14);
        for (const auto &s : stars) {
            const double x = s[0] * w, y = s[1] * h;
            QPainterPath v, hz;
            v.addRect(x - 2, y - 6, 4, 12);
            hz.addRect(x - 6, y - 2, 12, 4);
            // Two crossing bars form a plus. They are separate fills, so the 4x4 centre they share
            // is tinted twice.
            out << fill(v, col) << fill(hz, col);
        }
    }
    return out;
}

// Ornaments in the card's coordinates, origin at its top left. The fixed minimums in the std::max
// calls stop right and bottom ornaments from sliding off the opposite side of a very small card.
QList<DecorationElement> cornerDecoration(const AppThemeDefinition &t, const QSizeF &size,
                                          double s) {
    QList<DecorationElement> out;
    const double w = size.width(), h = size.height();
    const ThemeColorTokens &c = t.color;
    const QString &kind = t.deco.cornerDeco;

    if (kind == u"hudBrackets") {
        const double l = 12 * s;
        QPainterPath p;
        // One path with four open corners, inset by 2. The arms end at 12 times the scale, so at
        // scale 1 each is 10 long.
        p.moveTo(2, l);
        p.lineTo(2, 2);
        p.lineTo(l, 2);
        p.moveTo(w - l, 2);
        p.lineTo(w - 2, 2);
        p.lineTo(w - 2, l);
        p.moveTo(2, h - l);
        p.lineTo(2, h - 2);
        p.lineTo(l, h - 2);
        p.moveTo(w - l, h - 2);
        p.lineTo(w - 2, h - 2);
        p.lineTo(w - 2, h - l);
        DecorationElement e;
        e.kind = DecorationElement::Kind::stroke;
        e.path = p;
        e.lineWidth = 2;
        e.fill = tokenColor(c.accent);
        out << e;
    } else if (kind == u"maskingTape") {
        out << rectElement({24 * s, 4 * s}, {44 * s, 12 * s}, tokenColor(c.accent, 0.24), -14)
            << rectElement({std::max(40.0, w - 24 * s), 4 * s}, {40 * s, 12 * s},
                           tokenColor(c.secondaryAccent, 0.22), 12);
    } else if (kind == u"redSeal") {
        DecorationElement e = rectElement({std::max(20.0, w - 16 * s), std::max(20.0, h - 16 * s)},
                                          {18 * s, 18 * s}, tokenColor(c.accent, 0.9), 0, 2);
        e.kind = DecorationElement::Kind::label;
        e.text = QStringLiteral("印");
        e.textColor = tokenColor(c.onAccent);
        e.font = {static_cast<int>(std::round(10 * s)), QFont::Bold, ThemeFontDesign::serif, false};
        out << e;
    } else if (kind == u"terminalPrompt") {
        DecorationElement e;
        e.kind = DecorationElement::Kind::label;
        e.text = QStringLiteral(">_");
        e.textColor = tokenColor(c.accent);
        e.fill = tokenColor(c.surfaceAlt);
        e.font = {static_cast<int>(std::round(10 * s)), QFont::Bold, ThemeFontDesign::monospaced,
                  false};
        // The box is sized from the measured text, with 5 times the scale to spare on each side
        // and 2 above and below. Measuring fonts needs a running QGuiApplication.
        const QSizeF text = QFontMetricsF(makeThemeFont(e.font)).size(0, e.text);
        e.size = QSizeF(text.width() + 10 * s, text.height() + 4 * s);
        e.center = QPointF(std::max(26.0, w - 18 * s), std::max(20.0, h - 14 * s));
        out << e;
    } else if (kind == u"pixelCorners") {
        const QSizeF sq(6 * s, 6 * s);
        // Centres lie 5 from the edges and squares are 6 wide, so at scale 1 a gap of 2 stays
        // between square and edge.
        const double right = std::max(10.0, w - 5 * s), bottom = std::max(10.0, h - 5 * s);
        const QColor col = tokenColor(c.accent);
        out << rectElement({5 * s, 5 * s}, sq, col) << rectElement({right, 5 * s}, sq, col)
            << rectElement({5 * s, bottom}, sq, col) << rectElement({right, bottom}, sq, col);
    } else if (kind == u"pastelStickers") {
        // The corner radius is half the side, which makes the square a circle.
        out << rectElement({std::max(20.0, w - 16 * s), std::max(20.0, h - 14 * s)}, {8 * s, 8 * s},
                           tokenColor(c.secondaryAccent, 0.35), 0, 4 * s);
    }
    return out;
}

// The smallest upright rectangle around all elements, or a null one for an empty list, which
// cardOutsets takes as no overhang.
QRectF decorationBounds(const QList<DecorationElement> &elements) {
    QRectF bounds;
    for (const auto &e : elements) {
        QRectF r;
        if (e.kind == DecorationElement::Kind::stroke) {
            // A stroke is centred on its path, so half the line width lies outside the path's own
            // bounds.
            const double half = e.lineWidth / 2;
            r = e.path.boundingRect().adjusted(-half, -half, half, half);
        } else {
            const QRectF local(-e.size.width() / 2, -e.size.height() / 2, e.size.width(),
                               e.size.height());
            QTransform tr;
            // QTransform applies the later call to the points first, so the box turns about its
            // own centre and is then moved into place. Swapping the two calls would swing it
            // around the card's corner.
            tr.translate(e.center.x(), e.center.y());
            tr.rotate(e.rotation);
            r = tr.mapRect(local);
        }
        bounds = bounds.isNull() ? r : bounds.united(r);
    }
    return bounds;
}

} // namespace hqxthemekit
