/*
 * Tests the effects chosen for a theme id and the arithmetic behind its motion. One table compares
 * every preset field, including the optional sound, and covers the ids that fall back to the
 * default row. The others check the sideways shake for given progress values and how animation
 * descriptions turn into Qt durations and easing curves.
 */
#include "DesignSystem/ThemeFX.h"

#include <gtest/gtest.h>

using designsystem::Animation;
using designsystem::ShakeEffect;
using designsystem::ThemeFX;
using designsystem::Transition;
using Wave = designsystem::ThemeSound::Wave;

TEST(ThemeFXTest, PresetsByThemeId) {
    struct Case {
        const char *id;
        Animation spring;
        double shake;
        bool stepped;
        double pop;
        Transition enter;
        const char *voice; // "" for none
        // Compared only when a voice is named; for rows with an empty voice this and the echo are
        // fillers.
        Wave tone;
        double echo;
    };
    // The lookup is exact: "Terminal" differs from "terminal" only in case and gets the default
    // spring, a shake of 5 and no sound.
    const std::vector<Case> cases{
        {"liquid_glass", Animation::spring(0.5, 0.86), 5, false, 1.04, Transition::scaled(0.96),
         "glass", Wave::glass, 0},
        {"hyper_future", Animation::spring(0.26, 0.7), 7, false, 1.06, Transition::scaled(1.04),
         "neon", Wave::zap, 0.11},
        {"ink_wash", Animation::easeInOut(0.45), 3, false, 1.02, Transition::opacity(), "wood",
         Wave::pluck, 0},
        {"terminal", Animation::linear(0.08), 4, true, 1.0, Transition::opacity(), "beep",
         Wave::beep, 0},
        {"grid_notebook", Animation::spring(0.3, 0.8), 5, false, 1.03,
         Transition::move(Transition::Edge::top), "marimba", Wave::bar, 0},
        {"pixel_8bit", Animation::linear(0.12), 8, true, 1.08, Transition::opacity(), "chip",
         Wave::pulse, 0},
        // The default row: unknown ids, the built-in theme, case differences.
        {"classic", Animation::spring(0.35, 0.8), 5, false, 1.03,
         Transition::move(Transition::Edge::bottom), "", Wave::glass, 0},
        {"", Animation::spring(0.35, 0.8), 5, false, 1.03,
         Transition::move(Transition::Edge::bottom), "", Wave::glass, 0},
        {"Terminal", Animation::spring(0.35, 0.8), 5, false, 1.03,
         Transition::move(Transition::Edge::bottom), "", Wave::glass, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const ThemeFX fx = ThemeFX::of(c.id);
        EXPECT_EQ(fx.spring, c.spring);
        EXPECT_EQ(fx.shake, c.shake);
        EXPECT_EQ(fx.stepped, c.stepped);
        EXPECT_EQ(fx.pop, c.pop);
        EXPECT_EQ(fx.enter, c.enter);
        if (*c.voice == '\0') {
            EXPECT_FALSE(fx.sound);
        } else {
            // Stops the test here if there is no sound, because the next lines dereference it.
            ASSERT_TRUE(fx.sound);
            EXPECT_EQ(fx.sound->id, c.voice);
            EXPECT_EQ(fx.sound->tone, c.tone);
            EXPECT_EQ(fx.sound->echo, c.echo);
        }
    }
}

TEST(ThemeFXTest, ShakeOffsets) {
    struct Case {
        const char *name;
        bool stepped;
        // The whole part counts finished shakes and the fraction is the progress of the current
        // one, so a whole number means no movement.
        double data;
        double offset;
    };
    // The smooth values fit 5 * (1 - p) * sin(6 * pi * p), three swings that die away. At 3.25, p
    // is 0.25: the sine of 1.5 * pi is -1 and 5 * 0.75 gives -3.75. At 1/12 the sine is 1, leaving
    // 5 * 11/12. Stepped progress of 1/6 lands on sin(pi) = 0.
    const std::vector<Case> cases{
        {"a quarter into the fourth shake", false, 3.25, -3.75},
        {"stepped: the progress falls to 1/6", true, 3.25, 0},
        {"at rest", false, 2.0, 0},
        {"stepped at rest", true, 7.0, 0},
        {"a twelfth in: the first peak", false, 1.0 / 12, 5 * (11.0 / 12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ShakeEffect shake{5, c.stepped, c.data};
        EXPECT_NEAR(shake.offset(), c.offset, 1e-9);
        // The transform carries the same offset as a sideways translation; nothing moves
        // vertically.
        const QTransform t = shake.effectValue();
        EXPECT_NEAR(t.dx(), c.offset, 1e-9);
        EXPECT_EQ(t.dy(), 0);
    }
}

TEST(ThemeFXTest, AnimationsMapToQtCurves) {
    // Animations are described in seconds, while Qt counts in milliseconds: 0.08 becomes 80.
    EXPECT_EQ(Animation::linear(0.08).durationMs(), 80);
    EXPECT_EQ(Animation::linear(0.12).easingCurve().type(), QEasingCurve::Linear);
    EXPECT_EQ(Animation::easeInOut(0.45).easingCurve().type(), QEasingCurve::InOutQuad);
    // A bouncier spring overshoots further.
    EXPECT_GT(Animation::spring(0.45, 0.55).easingCurve().overshoot(),
              Animation::spring(0.32, 0.78).easingCurve().overshoot());
}
