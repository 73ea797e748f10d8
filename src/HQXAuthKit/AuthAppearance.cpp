/*
 * Builds the sheet's fallback look from the application palette and derives its fonts. The three
 * background roles go through the public system functions, so the default and a host that reads
 * them singly start from the same palette roles.
 */
#include "HQXAuthKit/AuthAppearance.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace hqxauthkit {

namespace {

// Asks for the Active group, so the colours do not depend on which window has the focus.
QColor paletteColor(QPalette::ColorRole role) {
    return QGuiApplication::palette().color(QPalette::Active, role);
}

AuthAppearance makeDefault() {
    QColor border(Qt::gray);
    border.setAlphaF(0.28f);
    AuthAppearance a;
    a.background = AuthAppearance::systemBackground();
    a.surface = AuthAppearance::systemSecondaryBackground();
    a.surfaceAlt = AuthAppearance::systemTertiaryBackground();
    a.text = paletteColor(QPalette::WindowText);
    a.textSecondary = paletteColor(QPalette::PlaceholderText);
    a.accent = paletteColor(QPalette::Highlight);
    a.onAccent = QColor(Qt::white);
    a.border = border;
    a.positive = QColor(Qt::green);
    a.danger = QColor(Qt::red);
    a.cardRadius = 22;
    a.controlRadius = 12;
    a.scale = 1.0;
    a.isDark = false;
    return a;
}

} // namespace

QFont AuthAppearance::font(double size, QFont::Weight weight) const {
    QFont f = QGuiApplication::font();
    // Rounds to whole pixels, so 13 at scale 1.25 is 16.25 and gives 16; the floor of 1 is there
    // because Qt rejects a pixel size of zero or less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size * scale))));
    f.setWeight(weight);
    return f;
}

const AuthAppearance &AuthAppearance::defaultPalette() {
    static const AuthAppearance palette = makeDefault();
    return palette;
}

QColor AuthAppearance::systemBackground() {
    return paletteColor(QPalette::Window);
}

QColor AuthAppearance::systemSecondaryBackground() {
    return paletteColor(QPalette::Base);
}

QColor AuthAppearance::systemTertiaryBackground() {
    return paletteColor(QPalette::AlternateBase);
}

} // namespace hqxauthkit
