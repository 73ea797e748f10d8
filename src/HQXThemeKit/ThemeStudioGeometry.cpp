/*
 * Computes the shapes, colours, sizes and texts of the theme studio's controls without painting
 * anything. Each function derives its result from a theme definition and a scale or from plain
 * numbers, and keeps no state between calls. Corner radii are usually capped in unscaled units and
 * then scaled, while most line widths stay unscaled. The shadow room functions belong with the
 * geometry functions that subtract the same room, so both have to use the same offsets and
 * factors.
 */
#include "HQXThemeKit/ThemeStudioGeometry.h"

#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeGeometry.h"

#include <algorithm>
#include <cmath>

namespace hqxthemekit {

namespace {

// Limits the radius to half the shorter side, so a 42 × 8 bar asked for radius 20 gets 4. The
// sides must not be negative, since std::clamp needs an upper bound of at least 0.
QPainterPath rounded(const QRectF &r, double radius) {
    QPainterPath p;
    const double rr = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    p.addRoundedRect(r, rr, rr);
    return p;
}

// Leaves the stroke colour invalid and its width 0; callers that want an outline set both
// afterwards.
MiniShape filled(const QRectF &r, double radius, const QColor &fill) {
    return MiniShape{rounded(r, radius), fill, {}, 0};
}

// Matches this exact style only; with another style the functions below reserve no room and set no
// shadow.
bool hardShadow(const AppThemeDefinition &t) {
    return t.shadow.style == u"hard";
}

} // namespace

// n columns need n * minWidth + (n - 1) * spacing, so one spacing is added to the width before
// dividing. With minWidth 205 and spacing 14, a width of 643 gives 657 / 219 = 3 columns, and 642
// gives 2. The negated test also catches NaN.
int studioGridColumns(bool embedded, double width, double minWidth, double spacing) {
    if (embedded)
        return 2;
    if (!(minWidth > 0))
        return 1;
    return std::max(1, static_cast<int>(std::floor((width + spacing) / (minWidth + spacing))));
}

RadioDotGeometry radioDotGeometry(bool selected, const QColor &accent, const QColor &border,
                                  double k) {
    RadioDotGeometry g;
    const double frame = 17 * k;
    // Half the ring's width on each side keeps the whole stroke inside the frame.
    const double inset = g.ringWidth / 2;
    g.ring = QRectF(inset, inset, frame - 2 * inset, frame - 2 * inset);
    if (selected) {
        g.ringColor = accent;
        const double d = 9 * k;
        // Centres the dot: at k = 1 the frame is 17 and the dot 9, so it starts at 4.
        g.dot = QRectF((frame - d) / 2, (frame - d) / 2, d, d);
        g.dotColor = accent;
    } else {
        g.ringColor = border;
        // Multiplies the border's own alpha instead of replacing it, so an alpha of 0.5 becomes
        // 0.325.
        g.ringColor.setAlphaF(border.alphaF() * 0.65f);
    }
    return g;
}

// Room is kept only on the right and at the bottom; a negative offset counts as 0. An offset of 4
// at k = 1.5 reserves 6.
QSizeF previewBannerShadowRoom(const AppThemeDefinition &live, double k) {
    if (!hardShadow(live))
        return {0, 0};
    return {std::max(0.0, live.shadow.offsetX * k), std::max(0.0, live.shadow.offsetY * k)};
}

PreviewBannerGeometry previewBannerGeometry(const AppThemeDefinition &live, const QSizeF &widget,
                                            double k) {
    PreviewBannerGeometry g;
    const QSizeF room = previewBannerShadowRoom(live, k);
    // The card gives up the shadow's room, so card and shadow together fit the widget for offsets
    // that aren't negative. Clamping at 0 keeps the sides valid for rounded() when the widget is
    // smaller than the room.
    g.card = QRectF(0, 0, std::max(0.0, widget.width() - room.width()),
                    std::max(0.0, widget.height() - room.height()));
    g.radius = live.radius.card * k;
    g.shape = rounded(g.card, g.radius);
    g.outlineWidth = live.border.width;
    g.outline = colorFromHex(live.color.border);
    g.padding = 18 * k;
    if (hardShadow(live)) {
        g.shadow = g.shape.translated(live.shadow.offsetX * k, live.shadow.offsetY * k);
        g.shadowColor = colorFromHex(live.shadow.color);
    }
    return g;
}

// The miniature's shadow is shortened to 0.7 of the theme's offset: 5 at s = 2 gives 7.
// miniMockupGeometry() moves the shadow by the same factor, so change both together.
QSizeF miniMockupShadowRoom(const AppThemeDefinition &c, double s) {
    if (!hardShadow(c))
        return {0, 0};
    return {std::max(0.0, c.shadow.offsetX * s * 0.7), std::max(0.0, c.shadow.offsetY * s * 0.7)};
}

// Parts are appended back to front, each background before what lies on it. Only the width gives
// up shadow room: the frame is always miniMockupHeight * s tall, and a downward shadow reaches
// below it by the room's height.
MiniMockupGeometry miniMockupGeometry(const AppThemeDefinition &c, bool selected, double width,
                                      double s) {
    MiniMockupGeometry g;
    const ThemeColorTokens &t = c.color;
    const QSizeF room = miniMockupShadowRoom(c, s);
    g.frame = QRectF(0, 0, std::max(0.0, width - room.width()), miniMockupHeight * s);
    // The cap applies before scaling, so a card radius of 20 at s = 0.5 gives 7, not 10.
    g.cardRadius = std::min(c.radius.card, 14.0) * s;
    g.buttonRadius = std::min(c.radius.button, 10.0) * s;
    g.clip = rounded(g.frame, g.cardRadius);

    if (hardShadow(c))
        g.shadow =
            MiniShape{g.clip.translated(c.shadow.offsetX * s * 0.7, c.shadow.offsetY * s * 0.7),
                      colorFromHex(c.shadow.color),
                      {},
                      0};
    g.outline.path = g.clip;
    if (selected) {
        g.outline.stroke = colorFromHex(t.accent);
        g.outline.lineWidth = std::max(c.border.width, 2.0);
    } else {
        g.outline.stroke = colorFromHex(t.border);
        // The floor keeps thin borders visible: a border of 1 gives 0.9 and one of 2 gives 1.6,
        // while the selected outline is at least 2.
        g.outline.lineWidth = std::max(0.8 * c.border.width, 0.9);
    }

    const QRectF inner = g.frame.adjusted(8 * s, 8 * s, -8 * s, -8 * s);
    const bool blur = c.deco.usesBlur;

    // Sidebar.
    const QRectF side(inner.left(), inner.top(), 44 * s, inner.height());
    // Themes that use blur get a more see-through sidebar and card.
    MiniShape sideBg = filled(side, std::max(0.8 * g.buttonRadius, 2.0),
                              tokenColor(t.surface, blur ? 0.72 : 0.92));
    sideBg.stroke = tokenColor(t.border, 0.6);
    sideBg.lineWidth = 0.7;
    g.parts << sideBg;
    const double itemRadius = std::min(c.radius.chip, 6.0) * s;
    const QRectF items = side.adjusted(6 * s, 6 * s, -6 * s, -6 * s);
    double y = items.top();
    const struct {
        double height;
        QColor fill;
    } column[] = {{11 * s, colorFromHex(t.accent)},
                  {7 * s, tokenColor(t.textSecondary, 0.45)},
                  {7 * s, tokenColor(t.textSecondary, 0.25)},
                  {7 * s, tokenColor(t.textSecondary, 0.25)}};
    // Stacks the bars with gaps of 5 * s. At s = 1 they start 0, 16, 28 and 40 below the top and
    // end at 47.
    for (const auto &item : column) {
        g.parts << filled(QRectF(items.left(), y, items.width(), item.height), itemRadius,
                          item.fill);
        y += item.height + 5 * s;
    }
    // Anchored to the bottom of the sidebar, independent of the stack above.
    g.parts << filled(QRectF(items.left(), items.bottom() - 12 * s, items.width(), 12 * s),
                      itemRadius, colorFromHex(t.surfaceAlt));

    // Content column.
    const QRectF col(side.right() + 6 * s, inner.top(),
                     std::max(0.0, inner.right() - side.right() - 6 * s), inner.height());
    g.parts << filled(QRectF(col.left(), col.top(), 42 * s, 8 * s), 0.6 * g.buttonRadius,
                      tokenColor(t.accent, 0.88));
    // Starts 14 * s down, which leaves 6 * s below the 8 * s heading bar.
    const QRectF card(col.left(), col.top() + 14 * s, col.width(), 29 * s);
    MiniShape cardShape = filled(card, g.buttonRadius, tokenColor(t.surface, blur ? 0.78 : 1.0));
    cardShape.stroke = colorFromHex(t.border);
    cardShape.lineWidth = std::max(0.65 * c.border.width, 0.7);
    g.parts << cardShape;
    const QRectF lines = card.adjusted(7 * s, 7 * s, -7 * s, -7 * s);
    g.parts << filled(QRectF(lines.left(), lines.top(), lines.width(), 6 * s), 3 * s,
                      tokenColor(t.text, 0.8));
    // Shorter than the line above when there is space, and never wider than it in a narrow card.
    g.parts << filled(
        QRectF(lines.left(), lines.top() + 10 * s, std::min(68 * s, lines.width()), 5 * s), 3 * s,
        tokenColor(t.textSecondary, 0.45));

    // Bottom row: a secondary pill on the left, the primary button on the right.
    const double rowMid = col.bottom() - 5 * s;
    g.parts << filled(QRectF(col.left(), rowMid - 4 * s, 24 * s, 8 * s), 4 * s,
                      tokenColor(t.secondaryAccent, 0.75));
    g.parts << filled(QRectF(col.right() - 32 * s, rowMid - 5 * s, 32 * s, 10 * s),
                      std::min(c.radius.button, 8.0) * s, colorFromHex(t.accent));
    return g;
}

// Unselected tiles are translucent, so what lies behind shows through; selection makes the fill
// surfaceAlt and the outline accent. Line widths don't follow k.
TileStyle themeTileStyle(const AppThemeDefinition &studio, bool selected, double k) {
    TileStyle st;
    st.radius = std::min(studio.radius.card, 18.0) * k;
    if (selected) {
        st.fill = colorFromHex(studio.color.surfaceAlt);
        st.stroke = colorFromHex(studio.color.accent);
        st.lineWidth = 2;
    } else {
        st.fill = tokenColor(studio.color.surface, 0.65);
        st.stroke = tokenColor(studio.color.border, 0.75);
        st.lineWidth = 0.9;
    }
    return st;
}

// Unlike theme tiles, the fill takes the plain token colour in both states.
TileStyle fontTileStyle(const AppThemeDefinition &studio, bool selected, double k) {
    TileStyle st;
    st.radius = std::min(studio.radius.button, 14.0) * k;
    st.fill = colorFromHex(selected ? studio.color.surfaceAlt : studio.color.surface);
    st.stroke = colorFromHex(selected ? studio.color.accent : studio.color.border);
    st.lineWidth = selected ? 2 : 0.9;
    return st;
}

// Resolves the studio theme with only the family replaced, so the sample takes the same path as a
// real title.
ThemeFontSpec titleFontSampleSpec(const AppThemeDefinition &studio, const QString &family,
                                  double k) {
    return studio.resolved(std::nullopt, family)
        .fontSpec(18, k, QFont::Bold, std::nullopt, ThemeFontRole::title);
}

ThumbnailStyle wallpaperThumbnailStyle(const AppThemeDefinition &studio, double k) {
    return {QSizeF(78 * k, 102 * k), std::min(studio.radius.button, 14.0) * k,
            std::max(0.8 * studio.border.width, 1.0)};
}

qint64 scrimPercent(double scrim) {
    // Rounds because a cast alone would truncate: 0.29 * 100 is slightly below 29 in floating
    // point and would give 28.
    return static_cast<qint64>(std::round(scrim * 100));
}

int scrimToSlider(double scrim) {
    // One step is 0.001 of scrim above 0.4, so 0.55 maps to 150. Values outside the slider's range
    // end at its nearest end.
    return std::clamp(static_cast<int>(std::lround((scrim - 0.4) * 1000)), 0, scrimSliderSteps);
}

double sliderToScrim(int position) {
    // Inverse of scrimToSlider(): 150 gives 0.55. The divisor must be floating point, or integer
    // division would drop the fraction.
    return 0.4 + std::clamp(position, 0, scrimSliderSteps) / 1000.0;
}

double actionChipRadius(const AppThemeDefinition &theme, double k) {
    return std::min(14.0, theme.radius.button) * k;
}

// A theme with a second palette yields its light form first, then its dark one. Without one, the
// theme is returned as it is, labelled by its own isDark.
QList<ThemeForm> stressTestForms(const AppThemeDefinition &theme) {
    if (theme.altColor)
        return {{QStringLiteral("Bản Sáng"), theme.resolved(false, std::nullopt)},
                {QStringLiteral("Bản Tối"), theme.resolved(true, std::nullopt)}};
    return {{theme.isDark ? QStringLiteral("Bản Tối") : QStringLiteral("Bản Sáng"), theme}};
}

// Each foreground is measured against the colour it is paired with here: status colours on the
// surface, the button's label on the accent.
QList<ContrastPair> contrastPairs(const AppThemeDefinition &candidate) {
    const ThemeColorTokens &c = candidate.color;
    const auto ratio = [](const QString &fg, const QString &bg) {
        return ThemeContrastChecker::contrastRatio(fg, bg);
    };
    return {{QStringLiteral("Nền"), ratio(c.text, c.bg)},
            {QStringLiteral("Thẻ"), ratio(c.text, c.surface)},
            {QStringLiteral("Chữ phụ"), ratio(c.textSecondary, c.surface)},
            {QStringLiteral("Nút"), ratio(c.onAccent, c.accent)},
            {QStringLiteral("Đúng"), ratio(c.positive, c.surface)},
            {QStringLiteral("Sửa"), ratio(c.warning, c.surface)},
            {QStringLiteral("Sai"), ratio(c.danger, c.surface)}};
}

ContrastPillStyle contrastPillStyle(const QString &label, double ratio,
                                    const AppThemeDefinition &candidate, double k) {
    ContrastPillStyle st;
    // The test uses the unrounded ratio while the text shows one decimal, so a ratio just under
    // the limit can display as the limit and still be marked [LOW].
    st.passes = ratio >= contrastPassRatio;
    // The arg() call with several strings substitutes in one pass, so a percent sequence inside
    // the label isn't replaced again.
    st.text = QStringLiteral("%1 %2:1 %3")
                  .arg(label, QString::asprintf("%.1f", ratio),
                       st.passes ? QStringLiteral("[OK]") : QStringLiteral("[LOW]"));
    st.textColor = colorFromHex(st.passes ? candidate.color.positive : candidate.color.danger);
    st.fill = colorFromHex(candidate.color.surface);
    st.radius = std::min(8.0, candidate.radius.chip) * k;
    st.padH = 8 * k;
    st.padV = 4 * k;
    // The font size is a whole number, so k = 1.25 turns 13.75 into 14.
    st.font = ThemeFontSpec{static_cast<int>(std::round(11 * k)), QFont::DemiBold,
                            ThemeFontDesign::monospaced, false};
    return st;
}

} // namespace hqxthemekit
