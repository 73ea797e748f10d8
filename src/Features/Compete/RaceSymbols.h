#pragma once
// A named symbol drawn in one colour: the program's icon when the icon table has it, else a
// text glyph standing in for it.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace features::compete {

// Centred in `box`, `font`-sized.
void drawSymbol(QPainter &p, const QString &name, const QString &glyph, const QRectF &box,
                const QColor &color, const QFont &font);

} // namespace features::compete
