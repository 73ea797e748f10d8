/*
 * Checks the geometry and styles of the theme studio's parts: grid columns, radio dots, the
 * preview banner, the miniature mockup, tiles, the scrim slider, the light and dark stress-test
 * forms and the contrast pills. Most cases edit tokens on a copy of the classic theme and compare
 * the returned rectangles, widths and colours. Scales other than 1 are used on purpose, since
 * radii and sizes must grow with the scale while outlines must not. The tests hold no common
 * state.
 */
#include "HQXThemeKit/ThemeStudioGeometry.h"
#include "HQXThemeKit/ThemeContrastChecker.h"

#include <gtest/gtest.h>

using namespace hqxthemekit;

namespace {

// The unnamed namespace keeps this helper local, so another test file can have its own themeWith
// without a clash at link time.
AppThemeDefinition themeWith(auto &&change) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    change(t);
    return t;
}

} // namespace

// Outside embedded mode, n columns need n × min + (n - 1) × spacing. At k 1.5 two theme columns
// need 2 × 307.5 + 21 = 636, so 635 gives one and exactly 636 gives two. There is at least one
// column even at width 0, so the result can be used as a divisor.
TEST(ThemeStudioGeometry, GridColumnsFollowTheWidthUnlessEmbedded) {
    const double k = 1.5;
    struct Case {
        const char *name;
        bool embedded;
        double width;
        double min;
        double spacing;
        int columns;
    } cases[] = {
        {"embedded narrow", true, 100, 205 * k, 14 * k, 2},
        {"embedded wide", true, 3000, 205 * k, 14 * k, 2},
        {"one theme column", false, 2 * 205 * k + 14 * k - 1, 205 * k, 14 * k, 1},
        {"two theme columns", false, 2 * 205 * k + 14 * k, 205 * k, 14 * k, 2},
        {"three font columns", false, 3 * 220 * k + 2 * 12 * k, 220 * k, 12 * k, 3},
        {"still three", false, 4 * 220 * k + 3 * 12 * k - 0.5, 220 * k, 12 * k, 3},
        {"four", false, 4 * 220 * k + 3 * 12 * k, 220 * k, 12 * k, 4},
        {"no room at all", false, 0, 220 * k, 12 * k, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(studioGridColumns(c.embedded, c.width, c.min, c.spacing), c.columns);
    }
}

TEST(ThemeStudioGeometry, RadioDotIsARingAndADotWhenSelected) {
    const QColor accent("#112233"), border("#445566");
    const RadioDotGeometry off = radioDotGeometry(false, accent, border, 2);
    EXPECT_FALSE(off.dot);
    EXPECT_EQ(off.ringColor.rgb(), border.rgb());
    EXPECT_NEAR(off.ringColor.alphaF(), 0.65, 0.01);
    EXPECT_DOUBLE_EQ(off.ringWidth, 1.8); // never scaled
    // The stroke is centred on the ring's path, so half of it lies outside. The path is 34 - 1.8 =
    // 32.2 wide, which makes the whole dot 17 × 2 across.
    EXPECT_NEAR(off.ring.width() + off.ringWidth, 34, 1e-9);

    const RadioDotGeometry on = radioDotGeometry(true, accent, border, 2);
    EXPECT_EQ(on.ringColor, accent);
    // The dot is optional and must be checked before it is dereferenced.
    ASSERT_TRUE(on.dot);
    EXPECT_EQ(on.dot->size(), QSizeF(18, 18));
    EXPECT_EQ(on.dot->center(), on.ring.center());
    EXPECT_EQ(on.dotColor, accent);
}

TEST(ThemeStudioGeometry, PreviewBannerShadowOnlyForHardShadowsAndOutlineNeverScaled) {
    const AppThemeDefinition hard = themeWith([](AppThemeDefinition &t) {
        t.shadow.style = "hard";
        t.shadow.offsetX = 4;
        t.shadow.offsetY = 4;
        t.shadow.color = "#000000";
        t.border.width = 2;
        t.radius.card = 10;
    });
    for (double k : {1.0, 1.5}) {
        SCOPED_TRACE(k);
        const PreviewBannerGeometry g = previewBannerGeometry(hard, QSizeF(400, 200), k);
        // The card gives up the shadow's offset so that both fit in the given size. At k 1.5 the
        // offset is 6, the card is 394×194, and the shadow moved by 6 ends exactly at 400×200.
        EXPECT_EQ(g.card, QRectF(0, 0, 400 - 4 * k, 200 - 4 * k));
        EXPECT_DOUBLE_EQ(g.radius, 10 * k);
        EXPECT_DOUBLE_EQ(g.outlineWidth, 2);
        ASSERT_TRUE(g.shadow);
        EXPECT_EQ(g.shadow->boundingRect(), g.card.translated(4 * k, 4 * k));
        EXPECT_EQ(g.shadowColor, QColor("#000000"));
    }
    for (const char *style : {"soft", "glow", "none"}) {
        SCOPED_TRACE(style);
        // The offsets of 4 are kept on purpose: for the other styles they must neither shrink the
        // card nor produce a shadow.
        AppThemeDefinition t = hard;
        t.shadow.style = style;
        const PreviewBannerGeometry g = previewBannerGeometry(t, QSizeF(400, 200), 1);
        EXPECT_FALSE(g.shadow);
        EXPECT_EQ(g.card, QRectF(0, 0, 400, 200));
    }
}

TEST(ThemeStudioGeometry, MiniatureRadiiOutlineShadowAndBlur) {
    const double s = 2;
    struct Case {
        // The token is capped before scaling: 30 becomes 14 × 2 = 28, while 4 becomes 8.
        const char *name;
        double card;
        double radius;
    } radii[] = {{"large card radius capped", 30, 14 * s}, {"small kept", 4, 4 * s}};
    for (const Case &c : radii) {
        SCOPED_TRACE(c.name);
        const auto t = themeWith([&](AppThemeDefinition &d) { d.radius.card = c.card; });
        EXPECT_DOUBLE_EQ(miniMockupGeometry(t, false, 300, s).cardRadius, c.radius);
    }

    const AppThemeDefinition hard = themeWith([](AppThemeDefinition &t) {
        t.shadow.style = "hard";
        t.shadow.offsetX = 4;
        t.shadow.offsetY = 4;
        t.border.width = 1;
    });
    const MiniMockupGeometry g = miniMockupGeometry(hard, false, 300, s);
    EXPECT_DOUBLE_EQ(g.frame.height(), 108 * s);
    // An offset of 4 is drawn as 2.8 in the miniature, times the scale of 2. The frame therefore
    // loses 5.6 of its 300 width, and the shadow begins 5.6 in from the left and top.
    EXPECT_NEAR(g.frame.width(), 300 - 2.8 * s, 1e-9);
    ASSERT_TRUE(g.shadow);
    EXPECT_NEAR(g.shadow->path.boundingRect().left(), 2.8 * s, 1e-9);
    EXPECT_NEAR(g.shadow->path.boundingRect().top(), 2.8 * s, 1e-9);
    EXPECT_EQ(g.outline.stroke, colorFromHex(hard.color.border));
    EXPECT_DOUBLE_EQ(g.outline.lineWidth, 0.9);
    const MiniMockupGeometry sel = miniMockupGeometry(hard, true, 300, s);
    EXPECT_EQ(sel.outline.stroke, colorFromHex(hard.color.accent));
    // Selection changes both the outline's colour and its width, and neither 0.9 nor 2 is
    // multiplied by the scale.
    EXPECT_DOUBLE_EQ(sel.outline.lineWidth, 2);

    AppThemeDefinition soft = hard;
    soft.shadow.style = "soft";
    EXPECT_FALSE(miniMockupGeometry(soft, false, 300, s).shadow);

    // The sidebar surface is the first part, the content card the sixth (after four items and
    // the bottom item, then the title bar).
    for (bool blur : {false, true}) {
        SCOPED_TRACE(blur);
        AppThemeDefinition t = hard;
        t.deco.usesBlur = blur;
        const MiniMockupGeometry m = miniMockupGeometry(t, false, 300, s);
        // The parts are found by position, so adding or reordering shapes in the mockup changes
        // what these indexes mean. The assertion stops the test before index 7 could run past the
        // end.
        ASSERT_GE(m.parts.size(), 8);
        EXPECT_NEAR(m.parts[0].fill.alphaF(), blur ? 0.72 : 0.92, 0.01);
        EXPECT_NEAR(m.parts[7].fill.alphaF(), blur ? 0.78 : 1.0, 0.01);
        // Every part stays inside the card.
        for (const MiniShape &part : m.parts)
            EXPECT_TRUE(m.frame.contains(part.path.boundingRect()));
    }
}

TEST(ThemeStudioGeometry, TilesThumbnailAndChipsFollowTheirCaps) {
    const double k = 1.5;
    // Takes the card radius, the button radius and the border width, in that order. A 0 marks a
    // radius that the style under test is not expected to use.
    const auto t = [](double card, double button, double width) {
        return themeWith([=](AppThemeDefinition &d) {
            d.radius.card = card;
            d.radius.button = button;
            d.border.width = width;
        });
    };
    // Theme tiles follow the card radius up to 18, whereas font tiles, the thumbnail and action
    // chips follow the button radius up to 14. The cap applies before scaling: 30 gives 18 × 1.5 =
    // 27 and 12 gives 18.
    EXPECT_DOUBLE_EQ(themeTileStyle(t(30, 0, 1), false, k).radius, 18 * k);
    EXPECT_DOUBLE_EQ(themeTileStyle(t(12, 0, 1), false, k).radius, 12 * k);
    const TileStyle off = themeTileStyle(t(12, 0, 1), false, k);
    EXPECT_NEAR(off.fill.alphaF(), 0.65, 0.01);
    EXPECT_DOUBLE_EQ(off.lineWidth, 0.9);
    const TileStyle on = themeTileStyle(t(12, 0, 1), true, k);
    EXPECT_EQ(on.fill, colorFromHex(AppThemeDefinition::classicFallback().color.surfaceAlt));
    EXPECT_DOUBLE_EQ(on.lineWidth, 2);

    EXPECT_DOUBLE_EQ(fontTileStyle(t(0, 20, 1), false, k).radius, 14 * k);
    EXPECT_DOUBLE_EQ(fontTileStyle(t(0, 6, 1), true, k).radius, 6 * k);
    EXPECT_DOUBLE_EQ(fontTileStyle(t(0, 6, 1), true, k).lineWidth, 2);

    EXPECT_DOUBLE_EQ(wallpaperThumbnailStyle(t(0, 20, 0.5), k).radius, 14 * k);
    // The outline stays between limits and is not scaled: a border of 0.5 is raised to 1, and one
    // of 2 is lowered to 1.6.
    EXPECT_DOUBLE_EQ(wallpaperThumbnailStyle(t(0, 20, 0.5), k).outlineWidth, 1);
    EXPECT_DOUBLE_EQ(wallpaperThumbnailStyle(t(0, 20, 2), k).outlineWidth, 1.6);
    EXPECT_EQ(wallpaperThumbnailStyle(t(0, 20, 2), k).size, QSizeF(78 * k, 102 * k));

    EXPECT_DOUBLE_EQ(actionChipRadius(t(0, 22, 1), k), 14 * k);
    EXPECT_DOUBLE_EQ(actionChipRadius(t(0, 6, 1), k), 6 * k);
}

TEST(ThemeStudioGeometry, TitleFontSamples) {
    const auto scaled = themeWith([](AppThemeDefinition &t) { t.font.titleScale = 1.1; });
    EXPECT_EQ(titleFontSampleSpec(scaled, "serif", 1).pixelSize, 20); // 19.8 rounded
    // Handwriting has no design of its own and is shown as an italic serif.
    const ThemeFontSpec hand = titleFontSampleSpec(scaled, "handwriting", 1);
    EXPECT_TRUE(hand.italic);
    EXPECT_EQ(hand.design, ThemeFontDesign::serif);
    EXPECT_EQ(titleFontSampleSpec(scaled, "mono", 1).design, ThemeFontDesign::monospaced);
    EXPECT_EQ(titleFontSampleSpec(scaled, "rounded", 1).design, ThemeFontDesign::rounded);
    EXPECT_EQ(titleFontSampleSpec(scaled, "system", 1).design, ThemeFontDesign::standard);
    EXPECT_EQ(titleFontSampleSpec(scaled, "system", 1).weight, QFont::Bold);
}

TEST(ThemeStudioGeometry, ScrimPercentAndSlider) {
    EXPECT_EQ(scrimPercent(0.68), 68);
    EXPECT_EQ(scrimPercent(0.35), 35);
    EXPECT_EQ(scrimPercent(0.92), 92);
    EXPECT_EQ(scrimPercent(0.4), 40);
    EXPECT_EQ(scrimPercent(0.9), 90);
    EXPECT_EQ(scrimPercent(0.425), 43); // halves away from zero
    // 0.35 and 0.92 lie beyond the slider's ends: the knob sits at the end, and its first move
    // writes a value inside 0.4...0.9.
    EXPECT_EQ(scrimToSlider(0.35), 0);
    EXPECT_EQ(scrimToSlider(0.92), scrimSliderSteps);
    EXPECT_GE(sliderToScrim(scrimToSlider(0.35) + 1), 0.4);
    // The default-looking middle value must survive the trip through whole slider steps, so a new
    // step count has to keep 0.68 on the grid.
    EXPECT_DOUBLE_EQ(sliderToScrim(scrimToSlider(0.68)), 0.68);
    EXPECT_DOUBLE_EQ(sliderToScrim(scrimSliderSteps), 0.9);
}

TEST(ThemeStudioGeometry, StressTestFormsByPalette) {
    AppThemeDefinition two = AppThemeDefinition::classicFallback();
    two.isDark = false;
    // altColor is optional and has to be given a palette before its bg can be written through the
    // arrow.
    two.altColor = two.color;
    two.altColor->bg = "#101010";
    const QList<ThemeForm> forms = stressTestForms(two);
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms[0].label, "Bản Sáng");
    EXPECT_FALSE(forms[0].def.isDark);
    EXPECT_EQ(forms[1].label, "Bản Tối");
    EXPECT_TRUE(forms[1].def.isDark);
    // Only the alternate palette has this background, which proves that the dark form takes its
    // colours from there and not from the main palette.
    EXPECT_EQ(forms[1].def.color.bg, "#101010");

    AppThemeDefinition dark = two;
    // With one palette there is a single form, and its label follows isDark.
    dark.altColor.reset();
    dark.isDark = true;
    ASSERT_EQ(stressTestForms(dark).size(), 1);
    EXPECT_EQ(stressTestForms(dark)[0].label, "Bản Tối");
    dark.isDark = false;
    EXPECT_EQ(stressTestForms(dark)[0].label, "Bản Sáng");
}

TEST(ThemeStudioGeometry, ContrastPillsRoundOnlyTheShownNumber) {
    const auto t = themeWith([](AppThemeDefinition &d) {
        d.color.positive = "#00AA00";
        d.color.danger = "#CC0000";
        d.radius.chip = 12;
    });
    // The pass mark is tested on the exact ratio and not on the printed one. 4.46 prints as 4.5
    // but still fails, while exactly 4.5 passes.
    struct Case {
        const char *name;
        double ratio;
        const char *text;
        bool passes;
    } cases[] = {{"exactly 4.5", 4.5, "Nền 4.5:1 [OK]", true},
                 {"4.46 shows 4.5", 4.46, "Nền 4.5:1 [LOW]", false},
                 {"identical colours", 1.0, "Nền 1.0:1 [LOW]", false},
                 {"maximum", 21.0, "Nền 21.0:1 [OK]", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ContrastPillStyle st = contrastPillStyle("Nền", c.ratio, t, 2);
        EXPECT_EQ(st.text, c.text);
        EXPECT_EQ(st.passes, c.passes);
        EXPECT_EQ(st.textColor, colorFromHex(QString(c.passes ? "#00AA00" : "#CC0000")));
        // The chip radius is capped at 8 before scaling, so 12 gives 8 × 2 = 16, and the 5 used
        // further down gives 10.
        EXPECT_DOUBLE_EQ(st.radius, 16);
        EXPECT_EQ(st.font.design, ThemeFontDesign::monospaced);
        EXPECT_EQ(st.font.pixelSize, 22);
    }
    const auto small = themeWith([](AppThemeDefinition &d) { d.radius.chip = 5; });
    EXPECT_DOUBLE_EQ(contrastPillStyle("Nền", 3, small, 2).radius, 10);
}

TEST(ThemeStudioGeometry, ContrastPairsMeasureRgbOnly) {
    // Equal greys give the lowest possible ratio, 1. Black on white gives the highest, (1 + 0.05)
    // / (0 + 0.05) = 21, which also shows that secondary text is measured against the surface and
    // not against the grey bg.
    auto t = themeWith([](AppThemeDefinition &d) {
        d.color.text = "#777777";
        d.color.bg = "#777777";
        d.color.surface = "#FFFFFF";
        d.color.textSecondary = "#000000";
    });
    QList<ContrastPair> pairs = contrastPairs(t);
    ASSERT_EQ(pairs.size(), 7);
    // The pairs are read by index, so their order is part of what is checked.
    const QStringList labels = {"Nền", "Thẻ", "Chữ phụ", "Nút", "Đúng", "Sửa", "Sai"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pairs[i].label, labels[i]);
    EXPECT_DOUBLE_EQ(pairs[0].ratio, 1.0);
    EXPECT_NEAR(pairs[2].ratio, 21.0, 1e-9);
    // An eight-digit token's alpha changes the drawn colour, not the measured ratio.
    t.color.textSecondary = "#33000000";
    EXPECT_NEAR(contrastPairs(t)[2].ratio, 21.0, 1e-9);
}
