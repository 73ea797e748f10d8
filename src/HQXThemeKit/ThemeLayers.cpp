/*
 * Decodes image bytes and provides two widgets, transparent to the mouse, that paint a theme's
 * background pattern and its corner decoration. Shapes come from the geometry functions and go
 * straight to the painting functions; setTheme stores a changed theme and schedules a repaint. The
 * pattern is kept in a pixmap between paints, while the decoration is drawn anew each time.
 */
#include "HQXThemeKit/ThemeLayers.h"

#include "HQXThemeKit/ThemeGeometry.h"
#include "HQXThemeKit/ThemePainting.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtMath>

namespace hqxthemekit {

std::optional<QImage> PlatformImageDecoder::image(const QByteArray &bytes) {
    QImage img = QImage::fromData(bytes);
    if (img.isNull())
        return std::nullopt;
    return img;
}

std::optional<QImage> PlatformImageDecoder::imageCovering(const QByteArray &bytes,
                                                          const QSize &size) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Asked before decoding. It is invalid when the format cannot tell its size, and the picture
    // is then read in full.
    const QSize full = reader.size();
    if (full.isValid() && size.isValid() &&
        (full.width() > size.width() || full.height() > size.height()) &&
        reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

ThemePatternLayer::ThemePatternLayer(const AppThemeDefinition &theme, QWidget *parent)
    : QWidget(parent), m_theme(theme) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemePatternLayer::setTheme(const AppThemeDefinition &theme) {
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

void ThemePatternLayer::paintEvent(QPaintEvent *) {
    const double dpr = devicePixelRatioF();
    const QSize px(qCeil(width() * dpr), qCeil(height() * dpr));
    // The cache starts as a null pixmap, so the first paint of a visible widget fills it.
    if (m_cache.size() != px || !(m_cacheTheme == m_theme)) {
        m_cache = QPixmap(px);
        // Set before the painter opens, so that cp works in widget points: 100 points at ratio 1.5
        // cover 150 pixels.
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter cp(&m_cache);
        paintPattern(cp, patternShapes(m_theme, QSizeF(size())));
        m_cacheTheme = m_theme;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_cache);
}

CornerDecorationSlot::CornerDecorationSlot(const AppThemeDefinition &theme, double scale,
                                           QWidget *parent)
    : QWidget(parent), m_theme(theme), m_scale(scale) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CornerDecorationSlot::setTheme(const AppThemeDefinition &theme) {
    if (theme == m_theme)
        return;
    m_theme = theme;
    update();
}

void CornerDecorationSlot::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintDecoration(p, cornerDecoration(m_theme, QSizeF(size()), m_scale));
}

} // namespace hqxthemekit
