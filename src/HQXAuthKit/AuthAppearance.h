// Colours, corner radii and text scale of the sign-in sheet. The host sets it from its theme; a
// host that sets nothing gets `defaultPalette()`, built from the platform palette.
#pragma once

#include <QColor>
#include <QFont>

namespace hqxauthkit {

struct AuthAppearance {
    QColor background;
    QColor surface;
    QColor surfaceAlt;
    QColor text;
    QColor textSecondary;
    QColor accent;
    QColor onAccent;
    QColor border;
    QColor positive;
    QColor danger;
    double cardRadius = 0;    // points
    double controlRadius = 0; // points
    double scale = 1.0;       // multiplier of every font size
    bool isDark = false;

    // The application font at pixel size `size` × `scale` (rounded), with `weight`.
    QFont font(double size, QFont::Weight weight) const;

    // Built once per process on first use (needs a QGuiApplication), then the same value.
    static const AuthAppearance &defaultPalette();

    // Each read builds the colour anew from the platform palette: window, base, alternate base.
    static QColor systemBackground();
    static QColor systemSecondaryBackground();
    static QColor systemTertiaryBackground();

    bool operator==(const AuthAppearance &) const = default;
};

} // namespace hqxauthkit
