#pragma once
// A theme's motion and sound character: its animation curve and insertion transition, the
// wrong-key shake and the key pop, and the voice of its synthesized sounds.

#include <optional>
#include <string>

#include <QEasingCurve>
#include <QTransform>

#include "DesignSystem/ThemeSound.h"

namespace designsystem {

struct Animation {
    enum class Kind { spring, linear, easeInOut };
    Kind kind = Kind::spring;
    double seconds = 0; // a spring's response, else the duration
    double damping = 0; // a spring's damping fraction
    bool operator==(const Animation &) const = default;

    static Animation spring(double response, double damping) {
        return {Kind::spring, response, damping};
    }
    static Animation linear(double seconds) { return {Kind::linear, seconds, 0}; }
    static Animation easeInOut(double seconds) { return {Kind::easeInOut, seconds, 0}; }

    // The nearest Qt curve and duration for a QPropertyAnimation.
    QEasingCurve easingCurve() const;
    int durationMs() const;
};

struct Transition {
    enum class Kind { scale, move, opacity };
    enum class Edge { top, bottom };
    Kind kind = Kind::opacity;
    double scale = 1;         // scale: the starting factor about the centre
    Edge edge = Edge::bottom; // move: the edge it comes from
    bool operator==(const Transition &) const = default;

    static Transition scaled(double s) { return {Kind::scale, s, Edge::bottom}; }
    static Transition move(Edge e) { return {Kind::move, 1, e}; }
    static Transition opacity() { return {Kind::opacity, 1, Edge::bottom}; }
};

struct ThemeFX {
    Animation spring;
    double shake = 5;     // points
    bool stepped = false; // shake in six steps
    double pop = 1.03;    // peak scale of the key pop
    Transition enter;
    std::optional<ThemeSound::Voice> sound; // none: recorded effect files

    // The preset of a theme id (exact match); unknown ids give the default row.
    static ThemeFX of(const std::string &themeId);
    bool operator==(const ThemeFX &) const = default;
};

// The horizontal wrong-key shake: each whole step of `animatableData` plays one shake of three
// oscillations whose amplitude falls to 0.
struct ShakeEffect {
    double amount = 0;
    bool stepped = false;
    double animatableData = 0;

    double offset() const;
    QTransform effectValue() const { return QTransform::fromTranslate(offset(), 0); }
};

} // namespace designsystem
