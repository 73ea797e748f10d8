/*
 * Converts theme data into what Qt draws with: colour texts into QColor and font roles into QFont.
 * resolved picks the palette, brightness and title family for one look and hands back a copy,
 * leaving the stored theme untouched. Fonts pass through two steps: fontSpec does the arithmetic
 * and keyword rules without building a QFont, then makeThemeFont maps the spec to font families
 * and hints. scaledFont chains both.
 */
#include "HQXThemeKit/ThemeDefinition.h"

#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeFonts.h"
#include "HQXThemeKit/ThemeLocalization.h"

#include <QGuiApplication>

#include <cmath>

namespace hqxthemekit {

QColor ThemeColorTokens::bgColor() const {
    return colorFromHex(bg);
}
QColor ThemeColorTokens::surfaceColor() const {
    return colorFromHex(surface);
}
QColor ThemeColorTokens::surfaceAltColor() const {
    return colorFromHex(surfaceAlt);
}
QColor ThemeColorTokens::textColor() const {
    return colorFromHex(text);
}
QColor ThemeColorTokens::textSecondaryColor() const {
    return colorFromHex(textSecondary);
}
QColor ThemeColorTokens::accentColor() const {
    return colorFromHex(accent);
}
QColor ThemeColorTokens::secondaryAccentColor() const {
    return colorFromHex(secondaryAccent);
}
QColor ThemeColorTokens::positiveColor() const {
    return colorFromHex(positive);
}
QColor ThemeColorTokens::warningColor() const {
    return colorFromHex(warning);
}
QColor ThemeColorTokens::dangerColor() const {
    return colorFromHex(danger);
}
QColor ThemeColorTokens::borderColor() const {
    return colorFromHex(border);
}
QColor ThemeColorTokens::onAccentColor() const {
    return colorFromHex(onAccent);
}
QColor ThemeColorTokens::glassTintColor() const {
    return colorFromHex(glassTint);
}

// The provider is asked on each call, so a language change shows at the next read, not in strings
// already handed out.
QString AppThemeDefinition::localizedName() const {
    return ThemeLocalization::isEnglishProvider() ? nameEn : nameVi;
}

QString AppThemeDefinition::localizedTagline() const {
    return ThemeLocalization::isEnglishProvider() ? taglineEn : taglineVi;
}

// Resolving a resolved copy goes wrong because altColor stays in it: a light theme taken to dark
// already holds altColor as its palette, and taking that copy back to light would copy altColor in
// again.
AppThemeDefinition
AppThemeDefinition::resolved(std::optional<bool> dark,
                             const std::optional<QString> &titleFamilyOverride) const {
    AppThemeDefinition out = *this;
    const bool target = dark.value_or(isDark);
    // Without a second palette the theme keeps its colours, yet isDark below still takes the
    // requested brightness.
    if (target != isDark && altColor)
        out.color = *altColor;
    out.isDark = target;
    if (titleFamilyOverride)
        out.font.titleFamily = *titleFamilyOverride;
    return out;
}

// Handwriting shares the serif design; the slant that sets it apart comes from fontSpec.
ThemeFontDesign AppThemeDefinition::design(const QString &family) {
    if (family == u"serif" || family == u"handwriting")
        return ThemeFontDesign::serif;
    if (family == u"rounded")
        return ThemeFontDesign::rounded;
    if (family == u"mono")
        return ThemeFontDesign::monospaced;
    return ThemeFontDesign::standard;
}

ThemeFontSpec AppThemeDefinition::fontSpec(double size, double scale, QFont::Weight weight,
                                           std::optional<ThemeFontDesign> explicitDesign,
                                           ThemeFontRole role) const {
    const QString &family = role == ThemeFontRole::title ? font.titleFamily : font.bodyFamily;
    // The title scale belongs to the theme's own title face, so an explicit design drops it. Size
    // 17 at scale 1.5 gives 25.5, rounded to 26; a title scale of 1.2 makes it 30.6, rounded to
    // 31.
    const double multiplier =
        role == ThemeFontRole::title && !explicitDesign ? font.titleScale : 1.0;
    ThemeFontSpec spec;
    spec.pixelSize = static_cast<int>(std::round(size * scale * multiplier));
    spec.weight = weight;
    spec.design = explicitDesign.value_or(design(family));
    spec.italic = !explicitDesign && family == u"handwriting";
    return spec;
}

QFont AppThemeDefinition::scaledFont(double size, double scale, QFont::Weight weight,
                                     std::optional<ThemeFontDesign> explicitDesign,
                                     ThemeFontRole role) const {
    return makeThemeFont(fontSpec(size, scale, weight, explicitDesign, role));
}

// Listed by preference: a later family serves when an earlier one is not installed or lacks a
// character.
QStringList themeTextFamilies(ThemeFontDesign design) {
    switch (design) {
    case ThemeFontDesign::serif:
        return {QStringLiteral("Noto Serif"), QStringLiteral("DejaVu Serif")};
    case ThemeFontDesign::rounded:
        // Quicksand (fonts-quicksand) is rounded and covers Vietnamese.
        return {QStringLiteral("Quicksand"), QStringLiteral("Noto Sans"),
                QStringLiteral("DejaVu Sans")};
    case ThemeFontDesign::monospaced:
        // Not DejaVu Sans Mono: it lacks most of the Vietnamese letters with two marks.
        return {QStringLiteral("Noto Sans Mono")};
    case ThemeFontDesign::standard:
        break;
    }
    // Reached by standard and by a value outside the enum.
    return {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
}

QFont makeThemeFont(const ThemeFontSpec &spec) {
    QFont f;
    QStringList families = themeTextFamilies(spec.design);
    switch (spec.design) {
    case ThemeFontDesign::serif:
        // The CJK serif face only draws what the others lack (the red seal's "印").
        families.append(QStringLiteral("AR PL UMing CN"));
        f.setStyleHint(QFont::Serif);
        break;
    case ThemeFontDesign::rounded:
    case ThemeFontDesign::standard:
        f.setStyleHint(QFont::SansSerif);
        break;
    case ThemeFontDesign::monospaced:
        f.setStyleHint(QFont::TypeWriter);
        break;
    }
    f.setFamilies(families);
    // A zero size would make Qt warn; a pixel is the smallest drawable size.
    f.setPixelSize(std::max(1, spec.pixelSize));
    f.setWeight(spec.weight);
    f.setItalic(spec.italic);
    // Hinting snaps a thin tilde onto one pixel row, where "õ" reads as "ō": the outlines are
    // drawn as they are.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Only the hinting preference changes; family, size and weight of the application font are set
// back as read. makeThemeFont sets the same preference on theme fonts.
void unhintApplicationFont() {
    QFont f = QGuiApplication::font();
    f.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(f);
}

} // namespace hqxthemekit
