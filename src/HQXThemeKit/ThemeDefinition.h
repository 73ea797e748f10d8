#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <optional>

namespace hqxthemekit {

// One palette: thirteen colour texts ("#RRGGBB" or "#AARRGGBB").
struct ThemeColorTokens {
    QString bg;
    QString surface;
    QString surfaceAlt;
    QString text;
    QString textSecondary;
    QString accent;
    QString secondaryAccent;
    QString positive;
    QString warning;
    QString danger;
    QString border;
    QString onAccent;
    QString glassTint;

    bool operator==(const ThemeColorTokens &) const = default;

    // Colours converted on every call; nothing is cached.
    QColor bgColor() const;
    QColor surfaceColor() const;
    QColor surfaceAltColor() const;
    QColor textColor() const;
    QColor textSecondaryColor() const;
    QColor accentColor() const;
    QColor secondaryAccentColor() const;
    QColor positiveColor() const;
    QColor warningColor() const;
    QColor dangerColor() const;
    QColor borderColor() const;
    QColor onAccentColor() const;
    QColor glassTintColor() const;
};

// Family keywords: "serif", "rounded", "handwriting", "mono", "system" (anything else acts as
// "system").
struct ThemeFontTokens {
    QString titleFamily;
    QString bodyFamily;
    double titleScale = 1.0;
    bool uppercaseLabels = false;
    bool operator==(const ThemeFontTokens &) const = default;
};

// Corner radii in points before the UI scale.
struct ThemeRadiusTokens {
    double card = 0;
    double button = 0;
    double chip = 0;
    double pill = 0;
    bool operator==(const ThemeRadiusTokens &) const = default;
};

struct ThemeBorderTokens {
    double width = 0; // points, never scaled
    QString style;
    bool operator==(const ThemeBorderTokens &) const = default;
};

struct ThemeShadowTokens {
    QString style;
    double offsetX = 0;
    double offsetY = 0;
    double blur = 0;
    QString color;
    bool operator==(const ThemeShadowTokens &) const = default;
};

struct ThemeShapeTokens {
    QString cardVariant;
    QString tabStyle;
    bool operator==(const ThemeShapeTokens &) const = default;
};

struct ThemeDecoTokens {
    QString bgLayer;
    QString cornerDeco;
    QString headerOrnament;
    bool usesBlur = false;
    bool operator==(const ThemeDecoTokens &) const = default;
};

enum class ThemeFontRole { title, body };

// Designs of the system font that the family keywords select.
enum class ThemeFontDesign { standard, serif, rounded, monospaced };

// A font as the theme asks for it, before it becomes a QFont.
struct ThemeFontSpec {
    int pixelSize = 0;
    QFont::Weight weight = QFont::Normal;
    ThemeFontDesign design = ThemeFontDesign::standard;
    bool italic = false;
    bool operator==(const ThemeFontSpec &) const = default;
};

struct AppThemeDefinition {
    QString id;
    QString nameVi;
    QString taglineVi;
    QString nameEn;
    QString taglineEn;
    bool isDark = false;
    ThemeColorTokens color;
    std::optional<ThemeColorTokens> altColor;
    ThemeFontTokens font;
    ThemeRadiusTokens radius;
    ThemeBorderTokens border;
    ThemeShadowTokens shadow;
    ThemeShapeTokens shape;
    ThemeDecoTokens deco;

    bool operator==(const AppThemeDefinition &) const = default;

    QString localizedName() const;
    QString localizedTagline() const;

    // The theme at a brightness (none: its own) and with a title family (none: its own). The
    // second palette is taken when the brightness differs and one exists; `altColor` itself is
    // kept as it was, so always resolve the stored theme, never a resolved copy.
    AppThemeDefinition resolved(std::optional<bool> isDark,
                                const std::optional<QString> &titleFamilyOverride) const;

    // Size, weight, design and slant of a text role: size × scale × (title scale for the title
    // role without an explicit design), rounded half away from zero; "handwriting" without an
    // explicit design is italic.
    ThemeFontSpec fontSpec(double size, double scale, QFont::Weight weight,
                           std::optional<ThemeFontDesign> design, ThemeFontRole role) const;
    QFont scaledFont(double size, double scale, QFont::Weight weight,
                     std::optional<ThemeFontDesign> design, ThemeFontRole role) const;

    // Exact, case-sensitive keyword match.
    static ThemeFontDesign design(const QString &family);

    // The theme built into the kit, used when no catalog can be read.
    static const AppThemeDefinition &classicFallback();

    // The theme list: the catalog "themes.json" in the host's folder `bundle` when it reads and
    // holds a theme, else the kit's own catalog, else the classic theme alone; then the extra
    // themes merged by id (same id replaces in place, a new id is appended). Never empty.
    static QList<AppThemeDefinition> loadCatalog(const std::optional<QString> &bundle,
                                                 const QList<AppThemeDefinition> &extraThemes);
};

// QFont of a spec in the installed families that cover Vietnamese.
QFont makeThemeFont(const ThemeFontSpec &spec);

} // namespace hqxthemekit
