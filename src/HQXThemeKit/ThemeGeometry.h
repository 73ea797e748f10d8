#pragma once

#include "HQXThemeKit/ThemeDefinition.h"

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// Pure geometry of the kit's surfaces: what to draw and where, from a theme, a size and the UI
// scale k. Widgets paint exactly what these functions return.
namespace hqxthemekit {

// Spacing constants in points; the UI scale is not applied to them.
namespace DesignSpacing {
inline constexpr double hair = 2;
inline constexpr double xs = 5;
inline constexpr double sm = 8;
inline constexpr double md = 12;
inline constexpr double lg = 16;
inline constexpr double xl = 24;
inline constexpr double xxl = 32;
} // namespace DesignSpacing

// A token colour at an opacity that multiplies the token's own alpha.
QColor tokenColor(const QString &hex, double opacity = 1.0);

// ---- Segmented control ----
enum class SegmentedLook { standard, pill, square, underline };

struct SegmentedMetrics {
    SegmentedLook look = SegmentedLook::standard;
    double outerRadius = 0;    // track
    double innerRadius = 0;    // selected segment of the standard and underline looks
    double selectedRadius = 0; // radius actually used for the selected background
    double spacing = 0;        // between segments
    double padding = 0;        // inside the track, every edge
    double strokeWidth = 0;    // track outline, not scaled
    double segmentPadH = 0;
    double segmentPadV = 0;
    double underlineHeight = 0;
    double underlineInset = 0;
};
SegmentedMetrics segmentedMetrics(const AppThemeDefinition &theme, double k);
// Segment rectangles laid out in a row from the padding corner, for label sizes given.
QList<QRectF> segmentRects(const QList<QSizeF> &labelSizes, const SegmentedMetrics &m);
// Size of the whole track around those segments.
QSizeF segmentedTrackSize(const QList<QSizeF> &labelSizes, const SegmentedMetrics &m);

// ---- Two-column layout ----
inline constexpr double twoColumnMinWidth = 320; // per column, before the UI scale
double twoColumnIdealWidth(double firstIdeal, double secondIdeal, double spacing, double k);
struct TwoColumnPlacement {
    bool sideBySide = false;
    QRectF first;
    QRectF second;
};
// Side by side when the ideal width fits the area, else stacked and centred.
TwoColumnPlacement arrangeTwoColumns(const QRectF &area, const QSizeF &firstIdeal,
                                     const QSizeF &secondIdeal, double spacing, double k,
                                     double firstHeightForWidth = -1,
                                     double secondHeightForWidth = -1);

// ---- Progress bar ----
double progressFraction(double value, double total);
struct ProgressGeometry {
    QRectF track;
    QRectF fill; // empty when there is nothing to fill
    double radius = 0;
};
ProgressGeometry progressGeometry(const AppThemeDefinition &theme, double value, double total,
                                  double barWidth, double height, double k);

// ---- Themed card ----
enum class BorderLook { solid, dashed, doubleLine, glow };
enum class ShadowLook { soft, hard, none };
struct CardStyle {
    double radius = 0;
    double padding = 0;
    bool decorate = false;
    bool glass = false;
    double glassTintOpacity = 0;
    BorderLook border = BorderLook::solid;
    double borderWidth = 0;
    double borderOpacity = 1;
    double innerBorderRadius = 0; // double border: inner line
    double innerBorderInset = 4;
    ShadowLook shadow = ShadowLook::soft;
    QPointF shadowOffset;
    double shadowBlur = 0;
    QColor shadowColor;
};
CardStyle cardStyle(const AppThemeDefinition &theme, double k, std::optional<double> padding,
                    bool decorated);
// Room a card needs around its face for its shadow and decoration.
QMarginsF cardOutsets(const AppThemeDefinition &theme, double k, const CardStyle &style);

// ---- Badge ----
struct BadgeStyle {
    QString label;
    ThemeFontSpec font;
    double padH = 0;
    double padV = 0;
    double radius = 0;
    double outlineWidth = 0;
};
BadgeStyle badgeStyle(const AppThemeDefinition &theme, double k, const QString &text);

// ---- Background patterns ----
struct PatternShape {
    enum class Kind { fill, stroke, radialFill };
    Kind kind = Kind::fill;
    QPainterPath path;
    QColor color;
    double lineWidth = 0;
    QPointF center; // radial fills: gradient centre and end radius
    double radius = 0;
};
// Shapes of the theme's pattern (deco.bgLayer) for an area of W × H points, in drawing order;
// empty for an unknown keyword.
QList<PatternShape> patternShapes(const AppThemeDefinition &theme, const QSizeF &size);

// ---- Corner decorations ----
struct DecorationElement {
    enum class Kind { stroke, fillRect, label };
    Kind kind = Kind::fillRect;
    QPainterPath path; // stroke
    double lineWidth = 0;
    QPointF center;      // fillRect and label: centre of the element
    QSizeF size;         // its unrotated size
    double rotation = 0; // degrees, clockwise
    double cornerRadius = 0;
    QColor fill;
    QString text; // label
    QColor textColor;
    ThemeFontSpec font;
};
// Elements of the theme's corner decoration (deco.cornerDeco) over a W × H frame at scale s.
QList<DecorationElement> cornerDecoration(const AppThemeDefinition &theme, const QSizeF &size,
                                          double s);
// Bounding rectangle of the elements (rotation included).
QRectF decorationBounds(const QList<DecorationElement> &elements);

} // namespace hqxthemekit
