/*
 * Checks the numbers behind text scaling and the looks of two controls, without creating a widget
 * or an application. The scale tests pass sizes and percentages to plain functions and compare the
 * factor that comes back. The look tests start from the classic fallback theme, change a few of
 * its fields and compare the computed look, taking the expected colours from the same theme
 * through tokenColor.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DesignSystem/BigButton.h"
#include "DesignSystem/Pill.h"
#include "DesignSystem/SystemScale.h"
#include "HQXThemeKit/ThemeGeometry.h"

namespace {

using designsystem::bigButtonLook;
using designsystem::pillLook;
using hqxthemekit::AppThemeDefinition;
using hqxthemekit::tokenColor;
namespace SystemScale = designsystem::SystemScale;

TEST(SystemScale, TableOfCases) {
    struct Case {
        const char *name;
        double metric;
        int percent;
        double system;
        double expected;
    };
    // The metric is compared with the base of 13: 16.9 / 13 gives 1.3 and the system size 10 is
    // ignored. At 13.1 the metric is less than 1 % off the base, so the system size is used
    // instead, 15.6 / 13 = 1.2. Ratios such as 6.5 / 13 = 0.5 are raised to the floor of 0.85.
    const Case cases[] = {
        {"base sizes, no preference", 13, 0, 13, 1.0},
        {"base sizes, 125 %", 13, 125, 13, 1.25},
        {"metric within 1 %: the system size decides", 13.1, 0, 15.6, 1.2},
        {"metric away from the base wins", 16.9, 0, 10, 1.3},
        {"small metric clamps", 6.5, 0, 13, 0.85},
        {"small system size clamps", 13, 0, 5, 0.85},
        {"not a number clamps", NAN, 0, 13, 0.85},
        {"negative preference counts as 100 %", 13, -20, 13, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(SystemScale::effective(c.metric, c.percent, c.system), c.expected, 1e-9);
    }
}

TEST(SystemScale, DesktopDefaultFontsGiveOne) {
    EXPECT_DOUBLE_EQ(SystemScale::bodySizeForDesktopPoints(10), 13);
    EXPECT_DOUBLE_EQ(SystemScale::bodySizeForDesktopPoints(11), 13);
    // Above 11 points the size grows from 11 (13.2 / 11 = 1.2), below 10 it shrinks from 10 (9 /
    // 10 = 0.9), so 10 and 11 both give 13. Qt reports -1 points for a font set in pixels, which
    // counts as the default.
    EXPECT_DOUBLE_EQ(SystemScale::bodySizeForDesktopPoints(13.2), 13 * 1.2);
    EXPECT_DOUBLE_EQ(SystemScale::bodySizeForDesktopPoints(9), 13 * 0.9);
    EXPECT_DOUBLE_EQ(SystemScale::bodySizeForDesktopPoints(-1), 13);
    EXPECT_DOUBLE_EQ(SystemScale::effective(13, 0, SystemScale::bodySizeForDesktopPoints(11)), 1);
}

AppThemeDefinition hardShadowTheme() {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    t.shadow.style = "hard";
    t.shadow.color = "#112233";
    // A width below 1 lets the disabled button show its lower bound of one.
    t.border.width = 0.5;
    return t;
}

TEST(BigButtonLook, PrimarySecondaryAndDisabled) {
    const AppThemeDefinition t = hardShadowTheme();
    const auto &c = t.color;

    const auto primary = bigButtonLook(t, 1.5, true, true);
    EXPECT_TRUE(primary.filled);
    EXPECT_EQ(primary.fill, tokenColor(c.accent));
    EXPECT_EQ(primary.text, tokenColor(c.onAccent));
    EXPECT_EQ(primary.strokeWidth, 0);
    EXPECT_TRUE(primary.shadow);
    EXPECT_EQ(primary.shadowColor, tokenColor("#112233"));
    // The lengths share the factor 1.5: 3 becomes 4.5 here, 22 becomes the padding 33 and 46 the
    // height 69.
    EXPECT_EQ(primary.shadowOffset, QPointF(4.5, 4.5));
    EXPECT_DOUBLE_EQ(primary.radius, t.radius.button * 1.5);
    EXPECT_DOUBLE_EQ(primary.padH, 33);
    EXPECT_DOUBLE_EQ(primary.minHeight, 69);

    // Still asked for as primary: being disabled overrides the accent fill and the hard shadow.
    const auto disabled = bigButtonLook(t, 1.5, true, false);
    EXPECT_FALSE(disabled.filled);
    EXPECT_EQ(disabled.fill, tokenColor(c.surfaceAlt));
    EXPECT_EQ(disabled.stroke, tokenColor(c.border));
    EXPECT_EQ(disabled.strokeWidth, 1); // max(border 0.5, 1), not scaled
    EXPECT_EQ(disabled.text, tokenColor(c.textSecondary, 0.65));
    EXPECT_FALSE(disabled.shadow);

    const auto secondary = bigButtonLook(t, 1, false, true);
    EXPECT_EQ(secondary.text, tokenColor(c.text));
    EXPECT_FALSE(secondary.shadow);

    AppThemeDefinition soft = t;
    soft.shadow.style = "soft";
    EXPECT_FALSE(bigButtonLook(soft, 1, true, true).shadow);
}

TEST(PillLook, RadiusColoursAndStates) {
    AppThemeDefinition t = AppThemeDefinition::classicFallback();
    // A pill radius of 999 stays 999 at each scale, while 10 is multiplied: 10 * 1.2 = 12.
    t.radius.pill = 999;
    EXPECT_EQ(pillLook(t, 1.2, false, true, false).radius, 999);
    EXPECT_EQ(pillLook(t, 2.0, false, true, false).radius, 999);
    t.radius.pill = 10;
    EXPECT_DOUBLE_EQ(pillLook(t, 1.2, false, true, false).radius, 12);

    const auto &c = t.color;
    EXPECT_EQ(pillLook(t, 1, false, true, true).text, tokenColor(c.danger));
    EXPECT_EQ(pillLook(t, 1, false, true, false).text, tokenColor(c.text));
    EXPECT_EQ(pillLook(t, 1, true, true, false).fill, tokenColor(c.surfaceAlt, 0.72));
    EXPECT_EQ(pillLook(t, 1, false, true, false).fill, tokenColor(c.surfaceAlt));
    EXPECT_DOUBLE_EQ(pillLook(t, 1, false, false, false).opacity, 0.45);
    // At scale 3 a border of 2 gives 1.6 and a border of 0 still gives 0.8, so neither the raw
    // width nor its triple comes through.
    t.border.width = 2;
    EXPECT_DOUBLE_EQ(pillLook(t, 3, false, true, false).strokeWidth, 1.6);
    t.border.width = 0;
    EXPECT_DOUBLE_EQ(pillLook(t, 3, false, true, false).strokeWidth, 0.8);
}

} // namespace
