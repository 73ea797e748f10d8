/*
 * Checks where the sign-in colours and fonts come from. The default appearance is built once from
 * the platform palette and then stays fixed, while the system colour functions read the palette as
 * it is now. The tests share one application palette and one default object, so a test that
 * changes either must work on a copy or put it back.
 */
#include "HQXAuthKit/AuthAppearance.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

using namespace hqxauthkit;

namespace {

TEST(AuthAppearanceTest, DefaultPaletteComesFromThePlatformPalette) {
    const QPalette p = QGuiApplication::palette();
    const AuthAppearance &a = AuthAppearance::defaultPalette();
    EXPECT_EQ(a.background, p.color(QPalette::Window));
    EXPECT_EQ(a.surface, p.color(QPalette::Base));
    EXPECT_EQ(a.surfaceAlt, p.color(QPalette::AlternateBase));
    EXPECT_EQ(a.text, p.color(QPalette::WindowText));
    EXPECT_EQ(a.textSecondary, p.color(QPalette::PlaceholderText));
    EXPECT_EQ(a.accent, p.color(QPalette::Highlight));
    EXPECT_EQ(a.onAccent, QColor(Qt::white));
    // Colour and opacity are compared apart: rgb() ignores alpha, and alpha is stored in integer
    // steps, so 0.28 is met only nearly.
    EXPECT_EQ(a.border.rgb(), QColor(Qt::gray).rgb());
    EXPECT_NEAR(a.border.alphaF(), 0.28, 0.005);
    EXPECT_EQ(a.positive, QColor(Qt::green));
    EXPECT_EQ(a.danger, QColor(Qt::red));
    EXPECT_EQ(a.cardRadius, 22);
    EXPECT_EQ(a.controlRadius, 12);
    EXPECT_EQ(a.scale, 1.0);
    EXPECT_FALSE(a.isDark);
}

TEST(AuthAppearanceTest, DefaultIsBuiltOnceWhileSystemColoursFollowThePalette) {
    const AuthAppearance &first = AuthAppearance::defaultPalette();
    // A copy, because first refers to the shared object and comparing that with itself would prove
    // nothing.
    const AuthAppearance before = first;
    const QPalette saved = QGuiApplication::palette();

    QPalette changed = saved;
    changed.setColor(QPalette::Window, QColor(1, 2, 3));
    changed.setColor(QPalette::Base, QColor(4, 5, 6));
    changed.setColor(QPalette::AlternateBase, QColor(7, 8, 9));
    QGuiApplication::setPalette(changed);

    EXPECT_EQ(&AuthAppearance::defaultPalette(), &first);
    EXPECT_EQ(AuthAppearance::defaultPalette(), before);
    EXPECT_EQ(AuthAppearance::systemBackground(), QColor(1, 2, 3));
    EXPECT_EQ(AuthAppearance::systemSecondaryBackground(), QColor(4, 5, 6));
    EXPECT_EQ(AuthAppearance::systemTertiaryBackground(), QColor(7, 8, 9));
    // The first test compares the default with the current palette, so a changed one must not stay
    // behind. EXPECT does not leave the test, so this line runs even after a failure.
    QGuiApplication::setPalette(saved);
}

TEST(AuthAppearanceTest, FontSizeIsScaled) {
    struct Case {
        double size;
        double scale;
        QFont::Weight weight;
        int pixels;
    };
    // Pixels are size times scale, rounded: 16 × 1.25 = 20, and 11 × 0.85 = 9.35 gives 9. Cutting
    // off the fraction would turn 19.5 into 19.
    const std::vector<Case> cases{
        {16, 1.25, QFont::Bold, 20},
        {16, 1.0, QFont::Normal, 16},
        {13, 1.5, QFont::DemiBold, 20}, // 19.5 rounds half away from zero
        {11, 0.85, QFont::Light, 9},
    };
    // A copy, so that setting the scale leaves the shared default alone.
    AuthAppearance a = AuthAppearance::defaultPalette();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size * c.scale);
        a.scale = c.scale;
        const QFont f = a.font(c.size, c.weight);
        EXPECT_EQ(f.pixelSize(), c.pixels);
        EXPECT_EQ(f.weight(), c.weight);
    }
}

} // namespace
