#pragma once

#include "HQXThemeKit/ThemeGeometry.h"

#include <QImage>
#include <QPainter>

namespace hqxthemekit {

// Draws what the geometry functions return, nothing more.
void paintPattern(QPainter &painter, const QList<PatternShape> &shapes);
void paintDecoration(QPainter &painter, const QList<DecorationElement> &elements);

// A themed card face at `face`: shadow, fill (or glass), border and, when the style asks for
// it, the corner decoration.
void paintCard(QPainter &painter, const QRectF &face, const AppThemeDefinition &theme,
               const CardStyle &style, double k);

// The blurred shadow of a rounded rectangle, cached by size, radius, blur, colour and pixel
// ratio; drawn with its top-left at the face's top-left minus `margin` (plus the offset).
QImage softShadow(const QSizeF &face, double radius, double blur, const QColor &color,
                  double devicePixelRatio, double *margin);

// The soft shadow of a rounded rectangle at `face` (already moved by the shadow's offset): the
// picture softShadow makes for it, drawn from the shadow of a face only as large as its corners
// and blur need, its middle stretched.
void paintSoftShadow(QPainter &painter, const QRectF &face, double radius, double blur,
                     const QColor &color);

} // namespace hqxthemekit
