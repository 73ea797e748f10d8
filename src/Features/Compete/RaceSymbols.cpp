/*
 * Draws the icon if the table has the name and the text glyph if not, both centred in the box and
 * sized by the font, so one layout serves either.
 */
#include "Features/Compete/RaceSymbols.h"

#include "DesignSystem/SystemIcons.h"

#include <QFontMetricsF>

namespace features::compete {

void drawSymbol(QPainter &p, const QString &name, const QString &glyph, const QRectF &box,
                const QColor &color, const QFont &font) {
    namespace icons = designsystem::SystemIcons;
    if (icons::has(name)) {
        const int side = int(QFontMetricsF(font).height());
        const QPixmap pm = icons::pixmap(name, side, color, p.device()->devicePixelRatioF());
        p.drawPixmap(QPointF(box.center().x() - side / 2.0, box.center().y() - side / 2.0), pm);
        return;
    }
    // Keeps the caller's font and pen as they were.
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, glyph);
    p.restore();
}

} // namespace features::compete
