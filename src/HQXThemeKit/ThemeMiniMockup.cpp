/*
 * Paints the window miniature of a candidate theme and keeps recent results as pixmaps.
 * setCandidate stores the look and requests a new layout or a repaint; paintEvent then searches
 * m_pictures, calls paintMiniature when nothing matches, and copies the list's first entry to the
 * screen. Size hints and drawing both start from m_candidate and m_scale, so these have to change
 * together with the layout request.
 */
#include "HQXThemeKit/ThemeMiniMockup.h"

#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemePainting.h"

#include <QPainter>

#include <cmath>

namespace hqxthemekit {

ThemeMiniMockupView::ThemeMiniMockupView(const AppThemeDefinition &candidate, bool isSelected,
                                         double scale, QWidget *parent)
    : QWidget(parent), m_candidate(candidate), m_selected(isSelected), m_scale(scale) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemeMiniMockupView::setCandidate(const AppThemeDefinition &candidate, bool isSelected,
                                       double scale) {
    if (candidate == m_candidate && isSelected == m_selected && scale == m_scale)
        return;
    // Compared before the members are overwritten, as it needs the old look. Only the scale and
    // the shadow room affect the size hints.
    const bool resized = scale != m_scale || miniMockupShadowRoom(candidate, scale) !=
                                                 miniMockupShadowRoom(m_candidate, m_scale);
    m_candidate = candidate;
    m_selected = isSelected;
    m_scale = scale;
    if (resized)
        updateGeometry();
    update();
}

MiniMockupGeometry ThemeMiniMockupView::geometryNow() const {
    return miniMockupGeometry(m_candidate, m_selected, width(), m_scale);
}

// The width is ignored: the height follows from the scale and the shadow room alone.
int ThemeMiniMockupView::heightForWidth(int) const {
    return sizeHint().height();
}

QSize ThemeMiniMockupView::sizeHint() const {
    const QSizeF room = miniMockupShadowRoom(m_candidate, m_scale);
    return QSize(static_cast<int>(std::ceil(160 * m_scale)),
                 static_cast<int>(std::ceil(miniMockupHeight * m_scale + room.height())));
}

QSize ThemeMiniMockupView::minimumSizeHint() const {
    return QSize(static_cast<int>(std::ceil(110 * m_scale)), sizeHint().height());
}

void ThemeMiniMockupView::paintEvent(QPaintEvent *) {
    const double dpr = devicePixelRatioF();
    const QSize px(static_cast<int>(std::ceil(width() * dpr)),
                   static_cast<int>(std::ceil(height() * dpr)));
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_pictures.size() && found < 0; ++i) {
        const Picture &pic = m_pictures[i];
        // Everything the picture depends on is compared. The ratio counts besides the pixel size,
        // since 200 pixels may be 200 points at 1 or 100 points at 2.
        if (pic.pixmap.size() == px && pic.dpr == dpr && pic.selected == m_selected &&
            pic.scale == m_scale && pic.candidate == m_candidate)
            found = i;
    }
    if (found < 0) {
        QPixmap pm(px);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the pixmap is copied into the list.
            QPainter pp(&pm);
            paintMiniature(pp);
        }
        // A fifth look pushes out the last entry, the one unused for longest.
        constexpr qsizetype kept = 4;
        if (m_pictures.size() == kept)
            m_pictures.removeLast();
        m_pictures.prepend({m_candidate, m_selected, m_scale, dpr, pm});
    } else if (found > 0) {
        // Moving a hit to the front keeps the list in order of use and lets the drawing below take
        // first() in either case.
        m_pictures.move(found, 0);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_pictures.first().pixmap);
}

void ThemeMiniMockupView::paintMiniature(QPainter &p) const {
    const MiniMockupGeometry g = geometryNow();
    p.setRenderHint(QPainter::Antialiasing);
    if (g.shadow)
        p.fillPath(g.shadow->path, g.shadow->fill);

    p.save();
    // The clip holds background, pattern and parts inside the window shape. The restore below
    // lifts it, so that the outline and the decoration are not cut.
    p.setClipPath(g.clip);
    p.fillRect(g.frame, colorFromHex(m_candidate.color.bg));
    // The pattern is laid out from its own origin, as on a full-size background.
    const double dpr = p.device()->devicePixelRatioF();
    QPixmap pattern(static_cast<int>(std::ceil(g.frame.width() * dpr)),
                    static_cast<int>(std::ceil(g.frame.height() * dpr)));
    pattern.setDevicePixelRatio(dpr);
    pattern.fill(Qt::transparent);
    {
        QPainter pp(&pattern);
        pp.setRenderHint(QPainter::Antialiasing);
        paintPattern(pp, patternShapes(m_candidate, g.frame.size()));
    }
    p.drawPixmap(g.frame.topLeft(), pattern);
    for (const MiniShape &part : g.parts) {
        // An invalid colour means that the part has no fill, or below, no stroke.
        if (part.fill.isValid())
            p.fillPath(part.path, part.fill);
        if (part.stroke.isValid() && part.lineWidth > 0)
            p.strokePath(part.path, QPen(part.stroke, part.lineWidth));
    }
    p.restore();

    p.strokePath(g.outline.path, QPen(g.outline.stroke, g.outline.lineWidth));
    p.save();
    // Decoration elements are placed from the frame's own corner, so the origin moves there first.
    p.translate(g.frame.topLeft());
    paintDecoration(p, cornerDecoration(m_candidate, g.frame.size(), 0.75 * m_scale));
    p.restore();
}

} // namespace hqxthemekit
