/*
 * Checks the numbers behind the themed controls: segmented rows, two-column layouts, progress
 * bars, cards, badges, background patterns and corner ornaments, and also the glyphs of the theme
 * fonts. Where a theme is involved, a test copies the classic fallback, changes the tokens it
 * cares about and passes the result on, often with a scale k. The functions under test return
 * plain rectangles, widths and colours, so nothing has to be painted to compare them. The tests
 * share no mutable state and can run in any order, but the font checks depend on the faces Qt
 * finds.
 */
#include "HQXThemeKit/ThemeGeometry.h"
#include "HQXThemeKit/ThemeContrastChecker.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>

using namespace hqxthemekit;

namespace {

// Edits a fresh copy of the classic theme, so a token the caller leaves alone keeps its fallback
// value and no test sees another's edits. The fixed std::function signature is also what lets
// callers pass generic lambdas taking auto &.
AppThemeDefinition themeWith(const std::function<void(AppThemeDefinition &)> &edit) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    edit(t);
    return t;
}

// The constants are read with no theme or scale passed in, so code that wants them scaled has to
// multiply by k itself.
TEST(Spacing, ConstantsIgnoreTheScale) {
    EXPECT_EQ(DesignSpacing::hair, 2);
    EXPECT_EQ(DesignSpacing::xs, 5);
    EXPECT_EQ(DesignSpacing::md, 12);
    EXPECT_EQ(DesignSpacing::xxl, 32);
}

TEST(SegmentedGeometry, MetricsByTheme) {
    // The expected radii fit chip + 2 capped at 16 for the outer one and chip capped at 12 for the
    // inner one, both then times k: chip 20 gives 16 and 12, chip 6 gives 8 and 6. In the square
    // rows the selected radius comes from the button token, capped at 8: button 14 gives 8, and
    // button 4 at k 1.5 gives 6. The stroke stays 0.8 at k 2, so it is not scaled.
    const struct {
        double chip, button, borderWidth;
        const char *style;
        double k;
        double outer, inner, selected, spacing, stroke;
        SegmentedLook look;
    } cases[] = {
        {20, 14, 1, "floating", 1, 16, 12, 12, 2, 0.8, SegmentedLook::standard},
        {6, 14, 1, "", 1, 8, 6, 6, 2, 0.8, SegmentedLook::standard},
        {6, 14, 0.5, "Pill", 2, 16, 12, 12, 4, 0.8, SegmentedLook::standard}, // case matters
        {12, 14, 2, "square", 1, 14, 12, 8, 4, 1.5, SegmentedLook::square},
        {12, 4, 2, "square", 1.5, 21, 18, 6, 6, 1.5, SegmentedLook::square},
        {12, 14, 1, "underline", 1, 14, 12, 12, 2, 0.8, SegmentedLook::underline},
        {12, 14, 1, "pill", 1, 14, 12, 12, 2, 0.8, SegmentedLook::pill},
    };
    for (const auto &c : cases) {
        const auto t = themeWith([&](AppThemeDefinition &t) {
            t.radius.chip = c.chip;
            t.radius.button = c.button;
            t.border.width = c.borderWidth;
            t.shape.tabStyle = QString::fromUtf8(c.style);
        });
        const SegmentedMetrics m = segmentedMetrics(t, c.k);
        SCOPED_TRACE(std::string(c.style) + " chip " + std::to_string(c.chip));
        EXPECT_DOUBLE_EQ(m.outerRadius, c.outer);
        EXPECT_DOUBLE_EQ(m.innerRadius, c.inner);
        EXPECT_DOUBLE_EQ(m.selectedRadius, c.selected);
        EXPECT_DOUBLE_EQ(m.spacing, c.spacing);
        EXPECT_DOUBLE_EQ(m.strokeWidth, c.stroke);
        EXPECT_EQ(m.look, c.look);
        EXPECT_DOUBLE_EQ(m.padding, 3 * c.k);
        EXPECT_DOUBLE_EQ(m.underlineHeight, 2.5 * c.k);
    }
}

TEST(SegmentedGeometry, RowOfSegments) {
    const SegmentedMetrics m = segmentedMetrics(AppThemeDefinition::classicFallback(), 1);
    EXPECT_EQ(segmentedTrackSize({}, m), QSizeF(6, 6)); // empty: only the padding
    // A segment is its content plus 20 across and 12 down, so 40×16 becomes 60×28 and 60×20
    // becomes 80×32. With padding 3 and spacing 2 the second starts at 3 + 60 + 2 = 65, and the
    // track is 65 + 80 + 3 = 148 wide and 3 + 32 + 3 = 38 high.
    const auto rects = segmentRects({QSizeF(40, 16), QSizeF(60, 20)}, m);
    ASSERT_EQ(rects.size(), 2);
    EXPECT_EQ(rects[0], QRectF(3, 5, 60, 28)); // centred in the taller row
    EXPECT_EQ(rects[1], QRectF(65, 3, 80, 32));
    EXPECT_EQ(segmentedTrackSize({QSizeF(40, 16), QSizeF(60, 20)}, m), QSizeF(148, 38));
}

TEST(TwoColumnGeometry, FoldsWhenTheIdealWidthDoesNotFit) {
    const QSizeF narrow(200, 100), tall(250, 300);
    // Both contents are narrower than the 320 minimum column, so the fold point is 320 + 16 + 320
    // = 656. The spacing scales along with the columns: at k 1.25 the point is 400 + 20 + 400 =
    // 820. A width exactly on the point still counts as fitting.
    const struct {
        double width, k;
        bool sideBySide;
    } cases[] = {
        {700, 1, true},  {656, 1, true},    {655.9, 1, false},
        {600, 1, false}, {820, 1.25, true}, {819, 1.25, false},
    };
    for (const auto &c : cases) {
        const auto p = arrangeTwoColumns(QRectF(0, 0, c.width, 1000), narrow, tall, 16, c.k);
        EXPECT_EQ(p.sideBySide, c.sideBySide) << c.width << " at " << c.k;
    }
    // Side by side: each column at least 320 wide, the extra width shared.
    const auto side = arrangeTwoColumns(QRectF(10, 0, 700, 1000), narrow, tall, 16, 1);
    // The columns share (700 - 16) / 2 = 342 each, and the second starts at 10 + 342 + 16 = 368.
    // Heights stay those of the contents, so the shorter column is not stretched to 300.
    EXPECT_EQ(side.first, QRectF(10, 0, 342, 100));
    EXPECT_EQ(side.second, QRectF(368, 0, 342, 300));
    // Stacked: centred, second below the first with the spacing between.
    const auto stacked = arrangeTwoColumns(QRectF(0, 0, 600, 1000), narrow, tall, 16, 1);
    // Once stacked, the items keep their own widths, and each is centred by itself: (600 - 200) /
    // 2 = 200 and (600 - 250) / 2 = 175.
    EXPECT_EQ(stacked.first, QRectF(200, 0, 200, 100));
    EXPECT_EQ(stacked.second, QRectF(175, 116, 250, 300));
    // A content wider than the minimum keeps its width while the narrow one is raised to 320: 500
    // + 16 + 320 = 836.
    EXPECT_DOUBLE_EQ(twoColumnIdealWidth(500, 10, 16, 1), 836);
}

TEST(ProgressGeometry, FillWidth) {
    const auto t = AppThemeDefinition::classicFallback(); // chip 12
    // Width comes in already scaled, but height is multiplied by k. In the last row the track is 8
    // × 2 = 16 high with radius 8, while half of 300 is still 150. The 30 high bar would have
    // radius 15, but chip 12 is smaller. NaN has to be caught explicitly or by the way the clamp
    // is written, because comparisons with it are false.
    const struct {
        double value, total, width, height, k;
        double fill, radius;
    } cases[] = {
        {5, 0, 200, 8, 1, 0, 4}, // total 0: track only
        {5, 100, 200, 8, 1, 10, 4},
        {1, 100, 200, 8, 1, 8, 4},     // a started bar is at least as wide as it is high
        {150, 100, 200, 8, 1, 200, 4}, // clamped
        {-3, 100, 200, 8, 1, 0, 4},
        {NAN, 100, 200, 8, 1, 0, 4},
        {50, 100, 300, 30, 1, 150, 12}, // radius limited by the chip radius
        {50, 100, 300, 8, 2, 150, 8},
    };
    for (const auto &c : cases) {
        const auto g = progressGeometry(t, c.value, c.total, c.width, c.height, c.k);
        EXPECT_DOUBLE_EQ(g.fill.width(), c.fill) << c.value << "/" << c.total;
        EXPECT_EQ(g.fill.isEmpty(), c.fill == 0);
        EXPECT_DOUBLE_EQ(g.radius, c.radius);
        EXPECT_DOUBLE_EQ(g.track.height(), c.height * c.k);
    }
}

TEST(CardGeometry, StyleFromTokens) {
    const auto classic = AppThemeDefinition::classicFallback();
    // Only the default padding is scaled, 18 × 1.25 = 22.5. A padding given by the caller is used
    // as it stands, so the caller must scale it first.
    EXPECT_DOUBLE_EQ(cardStyle(classic, 1.25, std::nullopt, false).padding, 22.5);
    EXPECT_DOUBLE_EQ(cardStyle(classic, 1.25, 12, false).padding, 12);
    EXPECT_DOUBLE_EQ(cardStyle(classic, 1.25, std::nullopt, false).radius, 25);

    // Pixel corners and brackets belong to the theme and appear on cards that did not ask for
    // them. The seal appears only on request.
    const struct {
        const char *deco;
        bool asked, drawn;
    } decos[] = {{"pixelCorners", false, true},
                 {"hudBrackets", false, true},
                 {"redSeal", false, false},
                 {"redSeal", true, true},
                 {"classicStamp", true, true}}; // asked for; draws nothing itself
    for (const auto &d : decos) {
        const auto t = themeWith([&](auto &t) { t.deco.cornerDeco = QString::fromUtf8(d.deco); });
        EXPECT_EQ(cardStyle(t, 1, std::nullopt, d.asked).decorate, d.drawn) << d.deco;
    }

    auto glass = themeWith([](auto &t) { t.shape.cardVariant = QStringLiteral("glass"); });
    EXPECT_FALSE(cardStyle(glass, 1, {}, false).glass); // needs usesBlur too
    glass.deco.usesBlur = true;
    EXPECT_TRUE(cardStyle(glass, 1, {}, false).glass);
    EXPECT_DOUBLE_EQ(cardStyle(glass, 1, {}, false).glassTintOpacity, 0.65);
    // The tint depends on the resolved theme, so the same glass card gets a thinner one after
    // resolved(true, {}).
    EXPECT_DOUBLE_EQ(cardStyle(glass.resolved(true, {}), 1, {}, false).glassTintOpacity, 0.48);

    // The shadow fields are style, x offset, y offset, blur and colour. The blur of 10 is there to
    // show that a hard shadow ignores it.
    const auto hard = themeWith([](auto &t) {
        t.shadow = {"hard", 4, 6, 10, "#000000"};
        t.border = {3, "double"};
        t.radius.card = 2;
    });
    const CardStyle h = cardStyle(hard, 2, {}, false);
    EXPECT_EQ(h.shadow, ShadowLook::hard);
    EXPECT_EQ(h.shadowOffset, QPointF(8, 12));
    EXPECT_DOUBLE_EQ(h.shadowBlur, 0);
    EXPECT_DOUBLE_EQ(h.borderWidth, 3); // never scaled
    EXPECT_EQ(h.border, BorderLook::doubleLine);
    // A radius of 2 leaves nothing inside a double border 3 wide, so the inner radius must stop at
    // 0 and not go negative.
    EXPECT_DOUBLE_EQ(cardStyle(hard, 1, {}, false).innerBorderRadius, 0);
    EXPECT_EQ(cardOutsets(hard, 2, h), QMarginsF(0, 0, 8, 12));

    const auto none = themeWith([](auto &t) { t.shadow.style = QStringLiteral("none"); });
    EXPECT_EQ(cardStyle(none, 1, {}, false).shadowColor.alpha(), 0);
    EXPECT_EQ(cardOutsets(none, 1, cardStyle(none, 1, {}, false)), QMarginsF());
    // The outsets are the room to leave around the card for its shadow. A blur of 12 reaches 12
    // each way and the offset moves it down by 4, which gives 12 - 4 = 8 above and 12 + 4 = 16
    // below.
    const auto soft = cardStyle(classic, 1, {}, false); // blur 12, offset (0, 4)
    EXPECT_EQ(cardOutsets(classic, 1, soft), QMarginsF(12, 8, 12, 16));
    const auto glow = themeWith([](auto &t) { t.border.style = QStringLiteral("glow"); });
    EXPECT_DOUBLE_EQ(cardStyle(glow, 1, {}, false).borderOpacity, 0.85);
    // The shadow is switched off so that any room at the top can come only from the tape.
    const auto tape = themeWith([](auto &t) {
        t.deco.cornerDeco = QStringLiteral("maskingTape");
        t.shadow.style = QStringLiteral("none");
    });
    EXPECT_GT(cardOutsets(tape, 1, cardStyle(tape, 1, {}, true)).top(), 0); // tape sticks out
}

TEST(BadgeGeometry, LabelAndOutline) {
    const auto upper = themeWith([](auto &t) {
        t.font.uppercaseLabels = true;
        t.border.width = 1.5;
    });
    // The Vietnamese label shows that upper-casing works on Unicode letters such as đ and ọ, not
    // just ASCII.
    const BadgeStyle b = badgeStyle(upper, 1, QStringLiteral("đang học"));
    EXPECT_EQ(b.label, QStringLiteral("ĐANG HỌC"));
    EXPECT_DOUBLE_EQ(b.outlineWidth, 0.7);
    EXPECT_EQ(b.font.pixelSize, 11);
    EXPECT_EQ(b.font.weight, QFont::DemiBold);
    EXPECT_DOUBLE_EQ(b.padH, 9);
    EXPECT_DOUBLE_EQ(b.padV, 3.5);
    EXPECT_DOUBLE_EQ(b.radius, 12); // min(14, chip 12)

    const auto plain = themeWith([](auto &t) {
        t.font.uppercaseLabels = false;
        t.border.width = 2;
        t.radius.chip = 30;
    });
    // At k 2 the font and radius double, 11 to 22 and 14 to 28, the chip radius of 30 being too
    // large to limit it. The outline stays at 1.5, so it is not scaled.
    const BadgeStyle p = badgeStyle(plain, 2, QStringLiteral("đang học"));
    EXPECT_EQ(p.label, QStringLiteral("đang học"));
    EXPECT_DOUBLE_EQ(p.outlineWidth, 1.5);
    EXPECT_DOUBLE_EQ(p.radius, 28);
    EXPECT_EQ(p.font.pixelSize, 22);
}

AppThemeDefinition withPattern(const char *keyword, bool dark = false) {
    return themeWith([&](auto &t) {
        t.deco.bgLayer = QString::fromUtf8(keyword);
        t.isDark = dark;
    });
}

// Each separate line, dot or bracket in a path begins with a moveTo, so counting those elements
// counts the shapes merged into one path.
int subpaths(const QPainterPath &p) {
    int n = 0;
    for (int i = 0; i < p.elementCount(); ++i)
        n += p.elementAt(i).isMoveTo() ? 1 : 0;
    return n;
}

TEST(PatternGeometry, ShapesFollowTheStrides) {
    // Dots of radius 1.3 sit at (10, 10) and (30, 10), so the bounds run from 8.7 to 31.3 across.
    // The next column at 50 and the next row at 30 fall outside 45×25.
    const auto dots = patternShapes(withPattern("halftoneDots"), {45, 25});
    ASSERT_EQ(dots.size(), 1); // one path for every dot
    EXPECT_EQ(subpaths(dots[0].path), 2);
    EXPECT_EQ(dots[0].path.boundingRect(), QRectF(8.7, 8.7, 22.6, 2.6));

    const auto grid = patternShapes(withPattern("techGrid"), {64, 64});
    ASSERT_EQ(grid.size(), 1);
    EXPECT_EQ(subpaths(grid[0].path), 6); // 0, 32 and 64 each way
    EXPECT_EQ(grid[0].kind, PatternShape::Kind::stroke);
    EXPECT_DOUBLE_EQ(grid[0].lineWidth, 0.7);

    const auto crt = patternShapes(withPattern("crtScanlines"), {100, 20});
    EXPECT_EQ(subpaths(crt[0].path), 5); // 0, 5, 10, 15, 20

    const auto paper = patternShapes(withPattern("gridPaper"), {100, 50});
    ASSERT_EQ(paper.size(), 2);
    EXPECT_EQ(paper[1].path.boundingRect(), QRectF(34, 0, 0, 50)); // the margin line

    // The orbs are sized from the width, 0.55 × 1000 = 550, and may hang over the edges. The fill
    // radius of 302.5 is larger than half the orb, 275, so it cannot be read off the path.
    const auto aurora = patternShapes(withPattern("auroraOrbs"), {1000, 600});
    ASSERT_EQ(aurora.size(), 2);
    EXPECT_EQ(aurora[0].path.boundingRect(), QRectF(-154, -165, 550, 550));
    EXPECT_EQ(aurora[1].path.boundingRect().topLeft(), QPointF(640, 275));
    EXPECT_EQ(aurora[0].kind, PatternShape::Kind::radialFill);
    EXPECT_DOUBLE_EQ(aurora[0].radius, 0.55 * 550);

    // The first two shapes are an upright and a level bar crossing at (140, 70). They are separate
    // paths, so translucent paint doubles where they overlap.
    const auto stars = patternShapes(withPattern("pixelStars"), {1000, 500});
    ASSERT_EQ(stars.size(), 12);
    EXPECT_EQ(stars[0].path.boundingRect(), QRectF(138, 64, 4, 12));
    EXPECT_EQ(stars[1].path.boundingRect(), QRectF(134, 68, 12, 4));
}

TEST(PatternGeometry, OpacitiesAndUnknownKeywords) {
    const auto accent = colorFromHex(AppThemeDefinition::classicFallback().color.accent);
    const auto light = patternShapes(withPattern("classicPaper"), {400, 300});
    const auto dark = patternShapes(withPattern("classicPaper", true), {400, 300});
    ASSERT_EQ(light.size(), 4);
    ASSERT_EQ(dark.size(), 4);
    EXPECT_NEAR(light[0].color.alphaF(), 0.09, 0.005);
    EXPECT_NEAR(dark[0].color.alphaF(), 0.14, 0.005);
    EXPECT_NEAR(dark[3].color.alphaF(), 0.12, 0.005);
    EXPECT_EQ(light[0].color.rgb(), accent.rgb());
    // Token alpha multiplies: a half-transparent accent at 0.07.
    auto faded = withPattern("techGrid");
    // The alpha comes first in the eight digits: 0x80 is 128, so the result is 0.07 × 128 / 255,
    // about 0.035.
    faded.color.accent = QStringLiteral("#80B8523A");
    EXPECT_NEAR(patternShapes(faded, {10, 10})[0].color.alphaF(), 0.07 * 128 / 255, 0.004);

    for (const char *k : {"TechGrid", "none", "", "classicStamp"})
        EXPECT_TRUE(patternShapes(withPattern(k), {800, 600}).isEmpty()) << k;
    // With no area in either direction the list is empty, so callers must not index it without
    // checking.
    EXPECT_TRUE(patternShapes(withPattern("techGrid"), {0, 600}).isEmpty());
    EXPECT_TRUE(patternShapes(withPattern("halftoneDots"), {800, 0}).isEmpty());
}

AppThemeDefinition withCorner(const char *keyword) {
    return themeWith([&](auto &t) { t.deco.cornerDeco = QString::fromUtf8(keyword); });
}

// The order of the elements is kept, so comparing whole lists also pins the order of the corners:
// top left, top right, bottom left, bottom right.
QList<QPointF> centres(const QList<DecorationElement> &els) {
    QList<QPointF> out;
    for (const auto &e : els)
        out << e.center;
    return out;
}

TEST(DecorationGeometry, Placement) {
    for (const char *k : {"classicStamp", "", "PixelCorners", "redseal"})
        EXPECT_TRUE(cornerDecoration(withCorner(k), {300, 120}, 1).isEmpty()) << k;

    const auto pixels = cornerDecoration(withCorner("pixelCorners"), {300, 120}, 1);
    EXPECT_EQ(centres(pixels), QList<QPointF>({{5, 5}, {295, 5}, {5, 115}, {295, 115}}));
    EXPECT_EQ(pixels[0].size, QSizeF(6, 6));
    // On a card only 8 wide, 8 - 5 = 3 would put the right-hand squares left of the others, so the
    // far centres stop at 10 and may lie outside the card.
    EXPECT_EQ(centres(cornerDecoration(withCorner("pixelCorners"), {8, 8}, 1)),
              QList<QPointF>({{5, 5}, {10, 5}, {5, 10}, {10, 10}}));

    const auto brackets = cornerDecoration(withCorner("hudBrackets"), {300, 120}, 1.5);
    ASSERT_EQ(brackets.size(), 1);
    EXPECT_DOUBLE_EQ(brackets[0].lineWidth, 2); // not scaled
    EXPECT_EQ(subpaths(brackets[0].path), 4);
    // The arm length is measured from the card's edge and not from the line's inset of 2. Both
    // free ends therefore sit at 12 × 1.5 = 18, and the arm drawn is 16 long.
    EXPECT_EQ(brackets[0].path.elementAt(0), QPointF(2, 18)); // arms of 12 × 1.5
    EXPECT_EQ(brackets[0].path.elementAt(2), QPointF(18, 2));
    EXPECT_EQ(brackets[0].path.boundingRect(), QRectF(2, 2, 296, 116));

    // The seal sits 16 in from the right and bottom edges, and that inset scales: at k 2 the
    // centre is 300 - 32 = 268 and 120 - 32 = 88.
    const auto seal = cornerDecoration(withCorner("redSeal"), {300, 120}, 1);
    ASSERT_EQ(seal.size(), 1);
    EXPECT_EQ(seal[0].center, QPointF(284, 104));
    EXPECT_EQ(seal[0].size, QSizeF(18, 18));
    EXPECT_EQ(seal[0].text, QStringLiteral("印"));
    // The character itself is drawn, from the CJK serif face behind the serif faces.
    QTextLayout sealText(seal[0].text, makeThemeFont(seal[0].font));
    sealText.beginLayout();
    sealText.createLine();
    sealText.endLayout();
    const QList<QGlyphRun> sealRuns = sealText.glyphRuns();
    ASSERT_EQ(sealRuns.size(), 1);
    EXPECT_TRUE(sealRuns[0].rawFont().familyName().startsWith("AR PL UMing"));
    ASSERT_EQ(sealRuns[0].glyphIndexes().size(), 1);
    // Glyph index 0 is the font's missing-glyph box, so a match on the family name would not be
    // enough.
    EXPECT_NE(sealRuns[0].glyphIndexes()[0], 0u);
    const auto big = cornerDecoration(withCorner("redSeal"), {300, 120}, 2)[0];
    EXPECT_EQ(big.center, QPointF(268, 88));
    EXPECT_EQ(big.size, QSizeF(36, 36));
    EXPECT_EQ(big.font.pixelSize, 20);

    // The usual inset is 18 from the right and 14 from the bottom. At 30×30 that would give (12,
    // 16), so the minimum of (26, 20) applies.
    EXPECT_EQ(cornerDecoration(withCorner("terminalPrompt"), {30, 30}, 1)[0].center,
              QPointF(26, 20));
    EXPECT_EQ(cornerDecoration(withCorner("terminalPrompt"), {300, 120}, 1)[0].center,
              QPointF(282, 106));

    const auto tape = cornerDecoration(withCorner("maskingTape"), {50, 80}, 1);
    ASSERT_EQ(tape.size(), 2);
    EXPECT_EQ(tape[0].center, QPointF(24, 4));
    EXPECT_DOUBLE_EQ(tape[0].rotation, -14);
    EXPECT_EQ(tape[1].center, QPointF(40, 4)); // 50 - 24 is below the minimum
    EXPECT_DOUBLE_EQ(tape[1].rotation, 12);
    // The strip is centred only 4 below the edge, so part of it lies above the card. This overhang
    // is what cardOutsets has to make room for.
    EXPECT_LT(decorationBounds(tape).top(), 0);

    const auto sticker = cornerDecoration(withCorner("pastelStickers"), {300, 120}, 1)[0];
    EXPECT_EQ(sticker.center, QPointF(284, 106));
    EXPECT_EQ(sticker.size, QSizeF(8, 8));
    EXPECT_NEAR(sticker.fill.alphaF(), 0.35, 0.005);
}

TEST(ThemeFonts, VietnameseTextHasItsGlyphs) {
    const QString sample = QStringLiteral("Ôn tập đều đặn mỗi ngày: ệ ừ ỹ Đ");
    for (const auto design : {ThemeFontDesign::standard, ThemeFontDesign::serif,
                              ThemeFontDesign::rounded, ThemeFontDesign::monospaced}) {
        const QFont f = makeThemeFont({14, QFont::Normal, design, false});
        const QFontMetricsF fm(f);
        // Iterating by QChar visits UTF-16 units, so the sample must stay within the basic plane.
        // A character beyond it would arrive as two surrogate halves and fail.
        for (const QChar ch : sample)
            EXPECT_TRUE(fm.inFont(ch))
                << QFontInfo(f).family().toStdString() << " lacks " << QString(ch).toStdString();
    }
}

} // namespace
