#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Pure geometry of the theme studio's painted parts: the radio dot, the live preview banner, the
// theme miniature, the tiles, the wallpaper thumbnail and the contrast pills. Sizes in points
// times the UI scale k; line widths are never scaled.
namespace hqxthemekit {

// As many columns of at least `minWidth` as fit side by side (at least one); two when embedded.
int studioGridColumns(bool embedded, double width, double minWidth, double spacing);

// ---- Radio dot: a ring in a 17 × k frame and, when selected, a 9 × k dot on the same centre ----
struct RadioDotGeometry {
    QRectF ring; // the ring's circle, inset by half its line width
    double ringWidth = 1.8;
    QColor ringColor;
    std::optional<QRectF> dot;
    QColor dotColor;
};
RadioDotGeometry radioDotGeometry(bool selected, const QColor &accent, const QColor &border,
                                  double k);

// ---- Live preview banner ----
struct PreviewBannerGeometry {
    QRectF card; // the card's face inside the widget
    double radius = 0;
    QPainterPath shape;
    double outlineWidth = 0;
    QColor outline;
    std::optional<QPainterPath> shadow; // only for a "hard" shadow: the shape moved, no blur
    QColor shadowColor;
    double padding = 0;
};
// Room the banner keeps beside its card for the hard shadow (right and bottom).
QSizeF previewBannerShadowRoom(const AppThemeDefinition &live, double k);
PreviewBannerGeometry previewBannerGeometry(const AppThemeDefinition &live, const QSizeF &widget,
                                            double k);

// ---- Theme miniature ----
struct MiniShape {
    QPainterPath path;
    QColor fill; // invalid: not filled
    QColor stroke;
    double lineWidth = 0;
};
struct MiniMockupGeometry {
    QRectF frame; // the miniature's card
    double cardRadius = 0;
    double buttonRadius = 0;
    QPainterPath clip; // the card shape; background, pattern and parts are clipped to it
    std::optional<MiniShape> shadow;
    MiniShape outline;
    QList<MiniShape> parts; // sidebar, its items, title bar, content card, lines, pill, button
};
inline constexpr double miniMockupHeight = 108; // points × scale
// Room beside the frame for a hard shadow (right and bottom; zero without one).
QSizeF miniMockupShadowRoom(const AppThemeDefinition &candidate, double s);
MiniMockupGeometry miniMockupGeometry(const AppThemeDefinition &candidate, bool selected,
                                      double width, double s);

// ---- Tiles of the selector grid and the title-font section ----
struct TileStyle {
    double radius = 0;
    QColor fill;
    QColor stroke;
    double lineWidth = 0;
};
// Tile of the theme selector grid, drawn with the studio's theme.
TileStyle themeTileStyle(const AppThemeDefinition &studio, bool selected, double k);
// Tile of the title-font section.
TileStyle fontTileStyle(const AppThemeDefinition &studio, bool selected, double k);

// The font of a preset's sample heading: the studio's theme with the preset's family (the current
// theme's own family for themeDefault), 18 × k × the studio's title scale, bold.
ThemeFontSpec titleFontSampleSpec(const AppThemeDefinition &studio, const QString &family,
                                  double k);

// ---- Wallpaper thumbnail: 78 × k by 102 × k ----
struct ThumbnailStyle {
    QSizeF size;
    double radius = 0;
    double outlineWidth = 0;
};
ThumbnailStyle wallpaperThumbnailStyle(const AppThemeDefinition &studio, double k);
// The scrim in whole per cent, halves away from zero.
qint64 scrimPercent(double scrim);
// Slider of the scrim over 0.4...0.9 in steps of 0.001.
inline constexpr int scrimSliderSteps = 500;
int scrimToSlider(double scrim);
double sliderToScrim(int position);

// ---- Chips of the preview samples ----
// The action chip ("Hành động chính", "Học tiếp"): radius min(14, radius.button) × k.
double actionChipRadius(const AppThemeDefinition &theme, double k);

// ---- Stress-test matrix ----
struct ThemeForm {
    QString label; // "Bản Sáng" or "Bản Tối", not yet looked up
    AppThemeDefinition def;
};
// Light then dark form for a theme with a second palette, else the theme alone.
QList<ThemeForm> stressTestForms(const AppThemeDefinition &theme);

struct ContrastPair {
    QString label; // not yet looked up
    double ratio = 1;
};
// The seven measured pairs in display order.
QList<ContrastPair> contrastPairs(const AppThemeDefinition &candidate);
inline constexpr double contrastPassRatio = 4.5;

struct ContrastPillStyle {
    QString text; // "<label> 4.5:1 [OK]"
    bool passes = false;
    QColor textColor;
    QColor fill;
    double radius = 0;
    double padH = 0;
    double padV = 0;
    ThemeFontSpec font;
};
ContrastPillStyle contrastPillStyle(const QString &label, double ratio,
                                    const AppThemeDefinition &candidate, double k);

} // namespace hqxthemekit
