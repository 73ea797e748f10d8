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
    const MiniMockupGeometry g = geometryNow();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (g.shadow)
        p.fillPath(g.shadow->path, g.shadow->fill);

    p.save();
    p.setClipPath(g.clip);
    p.fillRect(g.frame, colorFromHex(m_candidate.color.bg));
    const double dpr = devicePixelRatioF();
    const QSize px(static_cast<int>(std::ceil(g.frame.width() * dpr)),
                   static_cast<int>(std::ceil(g.frame.height() * dpr)));
    if (m_pattern.size() != px || m_pattern.devicePixelRatio() != dpr ||
        !(m_patternTheme == m_candidate)) {
        m_pattern = QPixmap(px);
        m_pattern.setDevicePixelRatio(dpr);
        m_pattern.fill(Qt::transparent);
        QPainter pp(&m_pattern);
        pp.setRenderHint(QPainter::Antialiasing);
        paintPattern(pp, patternShapes(m_candidate, g.frame.size()));
        m_patternTheme = m_candidate;
    }
    p.drawPixmap(g.frame.topLeft(), m_pattern);
    for (const MiniShape &part : g.parts) {
        if (part.fill.isValid())
            p.fillPath(part.path, part.fill);
        if (part.stroke.isValid() && part.lineWidth > 0)
            p.strokePath(part.path, QPen(part.stroke, part.lineWidth));
    }
    p.restore();

    p.strokePath(g.outline.path, QPen(g.outline.stroke, g.outline.lineWidth));
    p.save();
    p.translate(g.frame.topLeft());
    paintDecoration(p, cornerDecoration(m_candidate, g.frame.size(), 0.75 * m_scale));
    p.restore();
}

} // namespace hqxthemekit
