#pragma once

#include <QColor>
#include <QStringView>

namespace hqxthemekit {

// Red, green, blue and alpha of a colour text, each in 0...1.
struct RgbComponents {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;
    bool operator==(const RgbComponents &) const = default;
};

// The kit's colour arithmetic. Colour texts are "#RRGGBB" or "#AARRGGBB" (alpha first); every
// text yields a result, malformed ones read as (partial) numbers as described per function.
struct ThemeContrastChecker {
    // Trims non-alphanumeric characters from both ends, reads the rest as one unsigned 64-bit
    // hexadecimal number (optional 0x prefix, digits up to the first non-digit, 0 when there are
    // none, saturating on overflow). Alpha comes from bits 24..31 only when exactly eight
    // characters remain after trimming; otherwise the colour is opaque.
    static RgbComponents rgbComponents(QStringView hex);

    // WCAG 2 relative luminance in 0...1; alpha is ignored.
    static double relativeLuminance(QStringView hex);

    // WCAG 2 contrast ratio in 1...21, symmetric in its arguments.
    static double contrastRatio(QStringView foregroundHex, QStringView backgroundHex);
};

// The sRGB colour with the components of a colour text.
QColor colorFromHex(QStringView hex);

} // namespace hqxthemekit
