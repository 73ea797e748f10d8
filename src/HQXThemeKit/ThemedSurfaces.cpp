/*
 * Paints the kit's themed surfaces from the theme and UI scale that ThemedWidget reads through its
 * context tracker, with an optional override theme. A change reaches the virtual themeChanged(),
 * which relays out or repaints. The background and the card share one caching scheme: the first
 * paint of a look goes straight to the target and its key is remembered, the second fills a
 * pixmap, and later ones copy it. The scrolling page uses a background layer as its viewport and
 * draws it through paintLayer(). Background layers also share one decoded wallpaper, held in
 * function statics, so painting belongs on the GUI thread.
 */
#include "HQXThemeKit/ThemedSurfaces.h"

#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeLayers.h"
#include "HQXThemeKit/ThemePainting.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>

#include <cmath>

namespace hqxthemekit {

namespace {

// The engine hands out its own shared buffer, so the same buffer is the same wallpaper: this
// spares comparing megabytes of image bytes on every repaint of the cached layer.
bool sameWallpaper(const std::optional<QByteArray> &a, const std::optional<QByteArray> &b) {
    // Two absent wallpapers match; an absent one never matches a present one, even an empty one.
    if (!a || !b)
        return !a && !b;
    // The bytes are compared only when address or size differ, so an equal picture in another
    // buffer still matches.
    return (a->constData() == b->constData() && a->size() == b->size()) || *a == *b;
}

// The stored picture decoded once for every background layer, scaled to cover the largest area
// asked for so far (at least the primary screen). The engine hands every layer the same buffer.
const QImage *sharedWallpaper(const QByteArray &bytes, const QSize &cover) {
    // Holding the bytes keeps their buffer alive, so a newer picture cannot turn up at the same
    // address and pass for this one. The pointer returned refers to the static image, whose
    // content the next decode replaces.
    static QByteArray from;
    static QSize decodedFor;
    static QImage image;
    const bool same = bytes.constData() == from.constData() && bytes.size() == from.size();
    // A failed decode is remembered too: the null image gives nullptr again without another try
    // until a larger area is asked for.
    if (same && decodedFor.width() >= cover.width() && decodedFor.height() >= cover.height())
        return image.isNull() ? nullptr : &image;
    QSize want = cover;
    // Starting from the screen's device pixels, say 1440 x 900 at ratio 2 giving 2880 x 1800, lets
    // a window grow up to that size without a new decode.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        want = want.expandedTo((QSizeF(screen->size()) * screen->devicePixelRatio()).toSize());
    // The area only grows for the same picture: decoded for 1920 x 1080 and asked for 1000 x 1200,
    // it becomes 1920 x 1200. Layers of different shapes would otherwise make each other decode in
    // turn.
    if (same)
        want = want.expandedTo(decodedFor);
    from = bytes;
    decodedFor = want;
    image = PlatformImageDecoder::imageCovering(bytes, want).value_or(QImage());
    return image.isNull() ? nullptr : &image;
}

} // namespace

// The callback goes through the virtual themeChanged(), so subclasses react by overriding it. Its
// context argument can be ignored because theme() and uiScale() ask the tracker afresh.
ThemedWidget::ThemedWidget(QWidget *parent)
    : QWidget(parent),
      m_tracker(new ThemeContextTracker(this, [this](ThemeContext *) { themeChanged(); })) {}

void ThemedWidget::setOverrideTheme(const std::optional<AppThemeDefinition> &theme) {
    if (theme == m_override)
        return;
    m_override = theme;
    themeChanged();
}

// The reference points into the override or the context's theme. Copy the theme to keep it for
// later comparison, as the caches below do.
const AppThemeDefinition &ThemedWidget::theme() const {
    return m_override ? *m_override : m_tracker->context()->theme();
}

// An override theme does not touch the scale, which still comes from the context.
double ThemedWidget::uiScale() const {
    return m_tracker->context()->uiScale();
}

void ThemedWidget::themeChanged() {
    updateGeometry();
    update();
}

// ---- Background ----

ThemedBackgroundLayer::ThemedBackgroundLayer(ThemeEngine *engine, bool allowWallpaper,
                                             QWidget *parent)
    : ThemedWidget(parent), m_engine(engine), m_allowWallpaper(allowWallpaper) {
    // Qt does not clear the widget before painting, so paintLayer() has to cover all that is
    // exposed; drawBase() therefore starts by filling the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (engine) {
        // The wallpaper and its scrim have their own signals, apart from the tracker's callback. A
        // repaint is enough for both: baseFits() notices new bytes, and the scrim is laid over the
        // kept picture.
        connect(engine, &ThemeEngine::wallpaperDataChanged, this, qOverload<>(&QWidget::update));
        connect(engine, &ThemeEngine::wallpaperScrimChanged, this, qOverload<>(&QWidget::update));
    }
}

void ThemedBackgroundLayer::themeChanged() {
    update();
}

// The engine is held by a QPointer, so once it is destroyed the layer falls back to the theme's
// pattern.
std::optional<QByteArray> ThemedBackgroundLayer::shownWallpaper() const {
    if (!m_allowWallpaper || !m_engine)
        return std::nullopt;
    return m_engine->wallpaperData();
}

// Rounds up so that a partly covered last pixel is included: a width of 101 at ratio 1.5 is 151.5,
// giving 152.
QSize ThemedBackgroundLayer::pixelSize(const QSize &size, double dpr) {
    return QSize(static_cast<int>(std::ceil(size.width() * dpr)),
                 static_cast<int>(std::ceil(size.height() * dpr)));
}

bool ThemedBackgroundLayer::baseFits(const QSize &size, double dpr,
                                     const std::optional<QByteArray> &wallpaper) const {
    const AppThemeDefinition &t = theme();
    // Under a picture only the background colour shows; the pattern needs the whole theme.
    const bool sameTheme =
        m_baseHasPicture && wallpaper ? m_baseTheme.color.bg == t.color.bg : m_baseTheme == t;
    // Ratio and pixel size are checked separately because 200 x 200 at ratio 1 and 100 x 100 at
    // ratio 2 have the same pixels. When a wallpaper could not be decoded, m_baseHasPicture is
    // false and the pattern shown in its place is matched against the whole theme.
    return !m_base.isNull() && m_base.size() == pixelSize(size, dpr) &&
           m_base.devicePixelRatio() == dpr && sameTheme &&
           sameWallpaper(m_baseWallpaper, wallpaper);
}

bool ThemedBackgroundLayer::drawBase(QPainter &p, const QSize &size, double dpr,
                                     const std::optional<QByteArray> &wallpaper) {
    const AppThemeDefinition &t = theme();
    const QRectF area(QPointF(0, 0), QSizeF(size));
    p.fillRect(area, t.color.bgColor());
    const QImage *img = wallpaper ? sharedWallpaper(*wallpaper, pixelSize(size, dpr)) : nullptr;
    if (img) {
        // Scaled to fill, centred, clipped to the area.
        const QSizeF scaled =
            QSizeF(img->size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // A 1000 x 1000 picture in an 800 x 400 area is scaled to 800 x 800 and starts at y = 200
        // - 400 = -200, so 200 is cut off above and below.
        const QRectF target(area.center() - QPointF(scaled.width() / 2, scaled.height() / 2),
                            scaled);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Intersecting keeps the clip that paintLayer() has set; replacing it would paint outside
        // the exposed region.
        p.setClipRect(area, Qt::IntersectClip);
        p.drawImage(target, *img);
        p.restore();
    } else {
        paintPattern(p, patternShapes(t, area.size()));
    }
    // False also when a wallpaper was given but did not decode: the pattern was drawn, and no veil
    // may go over it.
    return img != nullptr;
}

const QPixmap &ThemedBackgroundLayer::base(const QSize &size, double dpr) {
    const std::optional<QByteArray> wallpaper = shownWallpaper();
    if (baseFits(size, dpr, wallpaper))
        return m_base;

    // Drawn again into the same buffer when its size stays: a fresh one costs a page fault for
    // every 4 KiB of a window-sized picture.
    const QSize px = pixelSize(size, dpr);
    QPixmap pm;
    // Taking the pixmap out leaves a single owner, unless a copy from renderLayer() is still held
    // somewhere. Drawing into a shared one would first copy all its pixels, so that case gets a
    // fresh pixmap.
    std::swap(pm, m_base);
    if (pm.size() != px || !pm.isDetached())
        pm = QPixmap(px);
    pm.setDevicePixelRatio(dpr);
    bool picture = false;
    {
        // The inner scope ends the painter before the pixmap is moved into m_base.
        QPainter p(&pm);
        picture = drawBase(p, size, dpr, wallpaper);
    }
    m_base = std::move(pm);
    m_baseTheme = theme();
    m_baseWallpaper = wallpaper;
    m_baseHasPicture = picture;
    return m_base;
}

// Relies on m_baseHasPicture, which describes the kept picture, so call it only after base(). The
// direct path in paintLayer() uses drawBase()'s result instead.
std::optional<QColor> ThemedBackgroundLayer::veil() const {
    if (!m_baseHasPicture || !m_engine)
        return std::nullopt;
    return tokenColor(theme().color.bg, m_engine->wallpaperScrim());
}

void ThemedBackgroundLayer::paintLayer(QPainter &p, const QPoint &origin, const QSize &size,
                                       const QRect &exposed) {
    paintLayer(p, origin, size, QRegion(exposed));
}

void ThemedBackgroundLayer::paintLayer(QPainter &p, const QPoint &origin, const QSize &size,
                                       const QRegion &exposed) {
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QRegion area = exposed.intersected(QRect(origin, size));
    if (area.isEmpty())
        return;
    const std::optional<QByteArray> wallpaper = shownWallpaper();
    // Drawn straight only if neither the kept picture nor the last direct look matches. A look
    // painted three times running is drawn straight, then cached, then copied; two uncached looks
    // that alternate are drawn straight every time.
    if (!baseFits(size, dpr, wallpaper) &&
        !(m_directPixels == pixelSize(size, dpr) && m_directDpr == dpr &&
          m_directTheme == theme() && sameWallpaper(m_directWallpaper, wallpaper))) {
        // A look painted for the first time is drawn straight where it shows: the picture kept
        // for the repaints, as large as the window, is made when the same look paints again.
        // The window's first paint, a resize and a change of theme go without it.
        m_directPixels = pixelSize(size, dpr);
        m_directDpr = dpr;
        m_directTheme = theme();
        m_directWallpaper = wallpaper;
        p.save();
        // The clip comes before the translation because the region is in the painter's own
        // coordinates, not the layer's.
        p.setClipRegion(area, Qt::IntersectClip);
        p.translate(origin);
        const bool shown = drawBase(p, size, dpr, wallpaper);
        p.restore();
        if (shown && m_engine)
            for (const QRect &r : area)
                p.fillRect(r, tokenColor(theme().color.bg, m_engine->wallpaperScrim()));
        return;
    }
    const QPixmap &pm = base(size, dpr);
    // The rectangles of a QRegion do not overlap, so the translucent veil is laid once over each
    // pixel.
    for (const QRect &r : area) {
        const QRect local = r.translated(-origin);
        // The source rectangle is in pixmap pixels, the target in logical units: a local x of 10
        // at ratio 2 reads from pixel 20.
        p.drawPixmap(
            r, pm,
            QRectF(local.x() * dpr, local.y() * dpr, local.width() * dpr, local.height() * dpr));
        if (const auto colour = veil())
            p.fillRect(r, *colour);
    }
}

QPixmap ThemedBackgroundLayer::renderLayer(const QSize &size, double dpr) {
    QPixmap out = base(size, dpr);
    if (const auto colour = veil()) {
        // Without a wallpaper the result shares the kept pixmap; the deep copy here keeps the veil
        // out of it.
        out = out.copy();
        QPainter p(&out);
        p.fillRect(QRect(QPoint(0, 0), size), *colour);
    }
    return out;
}

void ThemedBackgroundLayer::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    // Rectangle by rectangle: two small changes far apart would otherwise repaint all between.
    paintLayer(p, QPoint(0, 0), size(), event->region());
}

// ---- Card ----

ThemedCard::ThemedCard(std::optional<double> padding, bool decorated, QWidget *parent)
    : ThemedWidget(parent), m_padding(padding), m_decorated(decorated) {
    updateMargins();
}

CardStyle ThemedCard::style() const {
    const double k = uiScale();
    // A given padding is scaled here, 12 at scale 1.25 giving 15; without one, cardStyle()
    // chooses.
    return cardStyle(theme(), k, m_padding ? std::optional<double>(*m_padding * k) : std::nullopt,
                     m_decorated);
}

void ThemedCard::updateMargins() {
    const CardStyle s = style();
    const QMarginsF out = cardOutsets(theme(), uiScale(), s);
    const double pad = s.padding;
    // Rounding the sum up keeps the content clear of shadow and padding: 6.2 + 18 gives 25.
    setContentsMargins(static_cast<int>(std::ceil(out.left() + pad)),
                       static_cast<int>(std::ceil(out.top() + pad)),
                       static_cast<int>(std::ceil(out.right() + pad)),
                       static_cast<int>(std::ceil(out.bottom() + pad)));
}

QRectF ThemedCard::faceRect() const {
    const QMarginsF out = cardOutsets(theme(), uiScale(), style());
    return QRectF(rect()).marginsRemoved(out);
}

void ThemedCard::themeChanged() {
    // The margins come first, so the layout pass that the base class asks for already sees them.
    updateMargins();
    ThemedWidget::themeChanged();
}

void ThemedCard::paintEvent(QPaintEvent *) {
    const double dpr = devicePixelRatioF();
    const QSize px(static_cast<int>(std::ceil(width() * dpr)),
                   static_cast<int>(std::ceil(height() * dpr)));
    // Padding and decoration are missing from the key because they are fixed at construction; a
    // setter for either would have to drop m_chrome and the direct look.
    if (m_chrome.size() != px || m_chrome.devicePixelRatio() != dpr ||
        !(m_chromeTheme == theme()) || m_chromeScale != uiScale()) {
        if (m_directPixels != px || m_directDpr != dpr || !(m_directTheme == theme()) ||
            m_directScale != uiScale()) {
            // The first paint of a look is drawn straight; the kept picture, as large as the
            // card, is made when the same look paints again.
            m_directPixels = px;
            m_directDpr = dpr;
            m_directTheme = theme();
            m_directScale = uiScale();
            QPainter p(this);
            paintCard(p, faceRect(), theme(), style(), uiScale());
            return;
        }
        m_chrome = QPixmap(px);
        m_chrome.setDevicePixelRatio(dpr);
        // A new pixmap has undefined content, and the area around the face must stay see-through.
        m_chrome.fill(Qt::transparent);
        QPainter cp(&m_chrome);
        paintCard(cp, faceRect(), theme(), style(), uiScale());
        m_chromeTheme = theme();
        m_chromeScale = uiScale();
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_chrome);
}

// ---- Badge ----

ThemedBadge::ThemedBadge(const QString &text, std::optional<QColor> color, QWidget *parent)
    : ThemedWidget(parent), m_text(text), m_color(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ThemedBadge::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ThemedBadge::setColor(std::optional<QColor> color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize ThemedBadge::sizeHint() const {
    const BadgeStyle s = style();
    const QSizeF text = QFontMetricsF(makeThemeFont(s.font)).size(Qt::TextSingleLine, s.label);
    // toSize() rounds to nearest, so the extra 1 keeps the label from being cut: 56.3 would become
    // 56, while 57.3 becomes 57.
    return QSizeF(text.width() + 2 * s.padH + 1, text.height() + 2 * s.padV + 1).toSize();
}

void ThemedBadge::paintEvent(QPaintEvent *) {
    const BadgeStyle s = style();
    const QColor c = m_color ? *m_color : theme().color.accentColor();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so half its width is taken off each side to keep it inside
    // the widget.
    const double inset = s.outlineWidth / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Capped at half the shorter side: a radius of 999 on a 60 x 20 rectangle becomes 10, a full
    // pill.
    const double radius = std::min(s.radius, std::min(r.width(), r.height()) / 2);
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    QColor bg = c;
    // Multiplying keeps a translucent colour in proportion: alpha 0.5 gives 0.075 here and 0.175
    // for the outline.
    bg.setAlphaF(c.alphaF() * 0.15f);
    p.fillPath(shape, bg);
    QColor outline = c;
    outline.setAlphaF(c.alphaF() * 0.35f);
    p.strokePath(shape, QPen(outline, s.outlineWidth));
    p.setFont(makeThemeFont(s.font));
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, s.label);
}

// ---- Progress bar ----

ThemedProgressBar::ThemedProgressBar(double value, double total, double height,
                                     std::optional<QColor> tint, QWidget *parent)
    : ThemedWidget(parent), m_value(value), m_total(total), m_height(height), m_tint(tint) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThemedProgressBar::setValue(double value, double total) {
    m_value = value;
    m_total = total;
    update();
}

ProgressGeometry ThemedProgressBar::geometryFor(double width) const {
    return progressGeometry(theme(), m_value, m_total, width, m_height, uiScale());
}

QSize ThemedProgressBar::sizeHint() const {
    return QSize(static_cast<int>(160 * uiScale()),
                 static_cast<int>(std::ceil(m_height * uiScale())));
}

QSize ThemedProgressBar::minimumSizeHint() const {
    // No minimum width, so a layout may squeeze the bar, but its scaled height is kept: 8 at 1.2
    // gives 10.
    return QSize(0, static_cast<int>(std::ceil(m_height * uiScale())));
}

void ThemedProgressBar::paintEvent(QPaintEvent *) {
    const ProgressGeometry g = geometryFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the track in a taller widget: 20 high with a track of 8 shifts it by 6.
    const double dy = (height() - g.track.height()) / 2;
    p.translate(0, dy);
    QPainterPath track;
    track.addRoundedRect(g.track, g.radius, g.radius);
    p.fillPath(track, theme().color.surfaceAltColor());
    if (!g.fill.isEmpty()) {
        QPainterPath fill;
        fill.addRoundedRect(g.fill, g.radius, g.radius);
        p.fillPath(fill, m_tint ? *m_tint : theme().color.accentColor());
    }
}

// ---- Page container ----

AdaptiveScrollContainer::AdaptiveScrollContainer(double maxWidth, QWidget *content,
                                                 ThemeEngine *engine, QWidget *parent)
    : QScrollArea(parent), m_maxWidth(maxWidth), m_content(content), m_page(new QWidget),
      m_background(new ThemedBackgroundLayer(engine, true)), m_tracker(nullptr) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The layer was made without a parent; the scroll area takes ownership of it here.
    setViewport(m_background);
    setWidgetResizable(true);
    m_page->setAutoFillBackground(false);
    m_page->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(m_page);
    row->addStretch(1);
    row->addWidget(content, 0, Qt::AlignTop);
    row->addStretch(1);
    setWidget(m_page);
    viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this property on, so it has to be turned off again or the
    // page would hide the background.
    m_page->setAutoFillBackground(false);
    // No focus stop of its own, which a screen reader could not name: the keyboard given to the
    // page goes to its content, and keys the content leaves (Page Down, arrows) scroll it.
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(content);
    // Created last because relayout() needs the page's layout and the content. Until then
    // m_tracker is null and relayout() works with a scale of 1.
    m_tracker = new ThemeContextTracker(this, [this](ThemeContext *) { relayout(); });
}

double AdaptiveScrollContainer::columnWidth(double viewportWidth, double maxWidth, double k) {
    // The 48 is the padding of 24 on both sides. With a limit of 720 at scale 1, a viewport of
    // 1000 gives 720, one of 600 gives 552, and one of 30 gives 0 rather than a negative width.
    return std::max(0.0, std::min(maxWidth * k, viewportWidth - 48 * k));
}

void AdaptiveScrollContainer::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void AdaptiveScrollContainer::paintEvent(QPaintEvent *event) {
    // The event belongs to the viewport, so the painter opens on it and not on the scroll area.
    // The fixed origin keeps the background still while the page scrolls over it.
    QPainter p(viewport());
    m_background->paintLayer(p, QPoint(0, 0), viewport()->size(), event->region());
}

void AdaptiveScrollContainer::relayout() {
    const double k = m_tracker ? m_tracker->context()->uiScale() : 1.0;
    const int pad = static_cast<int>(std::round(24 * k));
    m_page->layout()->setContentsMargins(pad, pad, pad, pad);
    m_content->setFixedWidth(static_cast<int>(columnWidth(viewport()->width(), m_maxWidth, k)));
}

} // namespace hqxthemekit
