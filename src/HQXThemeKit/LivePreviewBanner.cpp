/*
 * Draws a card in a theme of its own and hosts a sample widget on it. setLiveTheme() is the way
 * in: it stores the theme, hands it to the banner's context, then refreshes the badge, the margins
 * and the painting. paintEvent() works from geometry computed afresh from the stored theme, the
 * size and the UI scale.
 */
#include "HQXThemeKit/LivePreviewBanner.h"

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemePainting.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemedSurfaces.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace hqxthemekit {

namespace {
QString modeLabel(const AppThemeDefinition &live) {
    return live.isDark ? kitText("Bản Tối") : kitText("Bản Sáng");
}
} // namespace

LivePreviewBanner::LivePreviewBanner(ThemeEngine &engine, QWidget *sample, QWidget *scaleSource,
                                     QWidget *parent)
    : QWidget(parent), m_context(nullptr), m_sample(sample) {
    // Needed before relayout(), which reads the scale from it. The theme is a default one until
    // setLiveTheme() is called.
    m_context = overrideContext(this, scaleSource, m_live);
    m_background = new ThemedBackgroundLayer(&engine, true, this);
    m_background->hide();
    // The layer stays hidden and shows no repaint of its own, so the banner repaints when the
    // wallpaper or its veil changes.
    connect(&engine, &ThemeEngine::wallpaperDataChanged, this, qOverload<>(&QWidget::update));
    connect(&engine, &ThemeEngine::wallpaperScrimChanged, this, qOverload<>(&QWidget::update));

    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    scaleLayout(this, header, 8);
    m_header =
        new StudioText(kitText("XEM TRƯỚC TRỰC TIẾP"),
                       {11, QFont::Bold, ThemeFontRole::body, &ThemeColorTokens::accent, {}, 1});
    m_badge = new ThemedBadge(modeLabel(m_live));
    header->addWidget(m_header, 1, Qt::AlignVCenter);
    header->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addLayout(header);
    if (m_sample)
        column->addWidget(m_sample);
    new ThemeContextTracker(this, [this](ThemeContext *) { relayout(); });
    relayout();
}

void LivePreviewBanner::setLiveTheme(const AppThemeDefinition &live) {
    if (live == m_live)
        return;
    // Stored first, since relayout() and painting read m_live.
    m_live = live;
    m_context->setTheme(live);
    m_badge->setText(modeLabel(live));
    m_badge->setColor(colorFromHex(live.color.secondaryAccent));
    relayout();
    update();
}

// Right and bottom margins also hold the shadow: at scale 1 a shadow room of 6×6 gives margins of
// 18, 18, 24 and 24.
void LivePreviewBanner::relayout() {
    const double k = m_context->uiScale();
    const QSizeF room = previewBannerShadowRoom(m_live, k);
    const int pad = static_cast<int>(std::round(18 * k));
    // The cast holds because the constructor installs a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setSpacing(static_cast<int>(std::round(12 * k)));
    column->setContentsMargins(pad, pad, pad + static_cast<int>(std::ceil(room.width())),
                               pad + static_cast<int>(std::ceil(room.height())));
}

PreviewBannerGeometry LivePreviewBanner::geometryNow() const {
    return previewBannerGeometry(m_live, size(), m_context->uiScale());
}

void LivePreviewBanner::paintEvent(QPaintEvent *event) {
    const PreviewBannerGeometry g = geometryNow();
    const double k = m_context->uiScale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Painted first, so the card covers the part beneath it.
    if (g.shadow)
        p.fillPath(*g.shadow, g.shadowColor);
    // Clip and offset serve the background only. The outline is in widget coordinates and
    // straddles the edge of the shape, so the clip would cut off its outer half.
    p.save();
    p.setClipPath(g.shape);
    p.translate(g.card.topLeft());
    // The dirty area is moved into card coordinates. Rounding the corner can shift it by up to
    // half a pixel (10.4 becomes 10), which the extra pixel on each side covers.
    m_background->paintLayer(
        p, QPoint(0, 0), g.card.size().toSize(),
        event->rect().translated(-g.card.topLeft().toPoint()).adjusted(-1, -1, 1, 1));
    p.restore();
    if (g.outlineWidth > 0)
        p.strokePath(g.shape, QPen(g.outline, g.outlineWidth));
    p.save();
    p.translate(g.card.topLeft());
    // Drawn in card coordinates with the clip lifted, over the outline.
    paintDecoration(p, cornerDecoration(m_live, g.card.size(), k));
    p.restore();
}

} // namespace hqxthemekit
