/*
 * Holds the motion and sound presets of the themes and turns motion settings into what Qt animates
 * with. ThemeFX::of copies a row out of a constant table; Animation derives an easing curve and a
 * duration from its own fields, and ShakeEffect computes a sideways offset from a running value.
 * None of them keeps state between calls.
 */
#include "DesignSystem/ThemeFX.h"

#include <array>
#include <cmath>
#include <numbers>

namespace designsystem {

QEasingCurve Animation::easingCurve() const {
    switch (kind) {
    case Kind::linear:
        return QEasingCurve(QEasingCurve::Linear);
    case Kind::easeInOut:
        return QEasingCurve(QEasingCurve::InOutQuad);
    case Kind::spring:
        break;
    }
    // An under-damped spring overshoots; the lower the damping, the further.
    if (damping >= 0.85)
        return QEasingCurve(QEasingCurve::OutCubic);
    QEasingCurve curve(QEasingCurve::OutBack);
    // Damping 0.5 gives 1.70158, Qt's default overshoot; 0.7 gives about 1.02.
    curve.setOvershoot(1.70158 * (1.0 - damping) * 2.0);
    return curve;
}

int Animation::durationMs() const {
    return static_cast<int>(std::lround(seconds * 1000));
}

ThemeFX ThemeFX::of(const std::string &themeId) {
    using Wave = ThemeSound::Wave;
    using Edge = Transition::Edge;
    struct Row {
        const char *id;
        ThemeFX fx;
    };
    // The values follow the member order of ThemeFX, so moving a member means reordering the rows.
    // The voice names are the ids that the tables in ThemeSound.cpp are searched for.
    static const std::array<Row, 9> kRows{{
        {"liquid_glass",
         {Animation::spring(0.5, 0.86), 5, false, 1.04, Transition::scaled(0.96),
          ThemeSound::Voice{"glass", Wave::glass, 0}}},
        {"future",
         {Animation::spring(0.32, 0.78), 6, false, 1.04, Transition::move(Edge::bottom),
          ThemeSound::Voice{"synth", Wave::pad, 0}}},
        {"hyper_future",
         {Animation::spring(0.26, 0.7), 7, false, 1.06, Transition::scaled(1.04),
          ThemeSound::Voice{"neon", Wave::zap, 0.11}}},
        {"bold_stroke",
         {Animation::spring(0.22, 0.62), 9, false, 1.08, Transition::move(Edge::bottom),
          ThemeSound::Voice{"punch", Wave::stab, 0}}},
        {"ink_wash",
         {Animation::easeInOut(0.45), 3, false, 1.02, Transition::opacity(),
          ThemeSound::Voice{"wood", Wave::pluck, 0}}},
        {"terminal",
         {Animation::linear(0.08), 4, true, 1.0, Transition::opacity(),
          ThemeSound::Voice{"beep", Wave::beep, 0}}},
        {"marshmallow",
         {Animation::spring(0.45, 0.55), 8, false, 1.1, Transition::scaled(0.85),
          ThemeSound::Voice{"bubble", Wave::drop, 0}}},
        {"grid_notebook",
         {Animation::spring(0.3, 0.8), 5, false, 1.03, Transition::move(Edge::top),
          ThemeSound::Voice{"marimba", Wave::bar, 0}}},
        {"pixel_8bit",
         {Animation::linear(0.12), 8, true, 1.08, Transition::opacity(),
          ThemeSound::Voice{"chip", Wave::pulse, 0}}},
    }};
    for (const Row &row : kRows)
        if (themeId == row.id)
            return row.fx;
    return {Animation::spring(0.35, 0.8),   5,           false, 1.03,
            Transition::move(Edge::bottom), std::nullopt};
}

double ShakeEffect::offset() const {
    // Dropping the whole part puts the offset at 0 for whole values, so moving from 2 to 3 plays
    // one shake and ends at rest. Without steps and with an amount of 5, a fraction of 1/12 gives
    // sin(π/2) * 5 * 11/12, about 4.6.
    double p = animatableData - std::floor(animatableData);
    if (stepped)
        p = std::floor(6 * p) / 6;
    return std::sin(std::numbers::pi * p * 6) * amount * (1 - p);
}

} // namespace designsystem
