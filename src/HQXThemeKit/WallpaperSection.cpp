/*
 * Shows the user's own wallpaper as a thumbnail and offers the controls to choose, remove and veil
 * it. The thumbnail pulls its bytes from the theme engine at paint time and keeps one decoded
 * image, so a data change only has to trigger a repaint. The section's buttons and slider pass
 * each action to the studio or the engine and leave the widgets alone. What the section displays
 * is set by refresh(), which reads the stored picture, last error and scrim again, so it has to
 * run after construction and after those values change.
 */
#include "HQXThemeKit/WallpaperSection.h"

#include "HQXThemeKit/ThemeContrastChecker.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "HQXThemeKit/ThemeLayers.h"
#include "HQXThemeKit/ThemeStudioGeometry.h"
#include "HQXThemeKit/ThemeStudioParts.h"
#include "HQXThemeKit/ThemeStudioView.h"
#include "Localization/Localization.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace hqxthemekit {

// ---- Thumbnail ----

WallpaperThumbnail::WallpaperThumbnail(ThemeEngine &engine, QWidget *parent)
    : ThemedWidget(parent), m_engine(engine) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A repaint is enough here, since paintEvent() calls picture(), which notices a new buffer by
    // itself. qOverload picks the update() without arguments.
    connect(&engine, &ThemeEngine::wallpaperDataChanged, this, qOverload<>(&QWidget::update));
}

QSize WallpaperThumbnail::sizeHint() const {
    return wallpaperThumbnailStyle(theme(), uiScale()).size.toSize();
}

// The frame depends on the theme and the UI scale, so the fixed size is taken again. A different
// size also makes picture() decode afresh at the next paint.
void WallpaperThumbnail::themeChanged() {
    setFixedSize(sizeHint());
    update();
}

// Returns the cached image, or null for the placeholder. The pointer refers to m_decoded, so use
// it before the next call, which may replace the image.
const QImage *WallpaperThumbnail::picture() {
    const std::optional<QByteArray> &bytes = m_engine.wallpaperData();
    if (!bytes)
        return nullptr;
    // Decoding aims at device pixels to stay sharp on dense screens: 78 by 102 at a pixel ratio of
    // 1.5 asks for 117 by 153.
    const QSize target = (QSizeF(size()) * devicePixelRatioF()).toSize();
    // The engine shares one buffer per stored picture: the same buffer is the same picture.
    const bool same = bytes->constData() == m_decodedFrom.constData() &&
                      bytes->size() == m_decodedFrom.size() && target == m_decodedSize;
    if (!same) {
        // Keeping this QByteArray holds a share of the buffer, so its address cannot be reused for
        // another picture while the comparison above relies on it.
        m_decodedFrom = *bytes;
        m_decodedSize = target;
        // A failed decode is cached as a null image, so unreadable bytes are tried once per size
        // and not at each paint.
        m_decoded = PlatformImageDecoder::imageCovering(*bytes, target).value_or(QImage());
    }
    return m_decoded.isNull() ? nullptr : &m_decoded;
}

bool WallpaperThumbnail::showsPicture() {
    return picture() != nullptr;
}

void WallpaperThumbnail::paintEvent(QPaintEvent *) {
    const ThumbnailStyle st = wallpaperThumbnailStyle(theme(), uiScale());
    const ThemeColorTokens &c = theme().color;
    const double k = uiScale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(QPointF(0, 0), st.size);
    QPainterPath shape;
    shape.addRoundedRect(frame, st.radius, st.radius);
    p.save();
    p.setClipPath(shape);
    if (const QImage *img = picture()) {
        // Expanding fills the frame and lets the longer side overhang: a 4:3 image in a 78 by 102
        // frame becomes 136 by 102 and starts at x = -29, and the clip cuts 29 from each side.
        const QSizeF scaled =
            QSizeF(img->size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(
            QRectF(frame.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
            *img);
    } else {
        // The placeholder: a picture symbol on surfaceAlt.
        p.fillRect(frame, colorFromHex(c.surfaceAlt));
        const double side = 22 * k;
        // The symbol is 0.8 as high as it is wide, so moving up by 0.4 of the side centres it.
        const QRectF icon(frame.center() - QPointF(side / 2, side * 0.4), QSizeF(side, side * 0.8));
        const QColor ink = colorFromHex(c.textSecondary);
        p.setPen(QPen(ink, std::max(1.0, 1.6 * k), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(icon, 3 * k, 3 * k);
        QPainterPath hills;
        hills.moveTo(icon.left() + 2 * k, icon.bottom() - 2 * k);
        hills.lineTo(icon.left() + icon.width() * 0.4, icon.top() + icon.height() * 0.45);
        hills.lineTo(icon.left() + icon.width() * 0.62, icon.top() + icon.height() * 0.7);
        hills.lineTo(icon.left() + icon.width() * 0.75, icon.top() + icon.height() * 0.55);
        hills.lineTo(icon.right() - 2 * k, icon.bottom() - 2 * k);
        p.drawPath(hills);
        p.setBrush(ink);
        p.setPen(Qt::NoPen);
        p.drawEllipse(
            QPointF(icon.right() - icon.width() * 0.26, icon.top() + icon.height() * 0.28), 2 * k,
            2 * k);
    }
    // Drops the rounded clip before the outline is drawn, so that the border's smooth outer edge
    // is not cut by it.
    p.restore();
    // A stroke is centred on its path. Moving the path in by half the width keeps it all inside
    // the widget: a width of 2 insets by 1 and covers 0 to 2.
    const double inset = st.outlineWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), st.radius, st.radius);
    p.strokePath(outline, QPen(colorFromHex(c.border), st.outlineWidth));
}

// ---- Section ----

WallpaperSection::WallpaperSection(ThemeStudioView &studio, QWidget *parent)
    : ThemedCard(std::nullopt, false, parent), m_studio(studio) {
    ThemeEngine &engine = studio.themeEngine();
    auto *column = new QVBoxLayout(this);
    scaleLayout(this, column, 12);
    column->addWidget(makeSectionTitle("ẢNH NỀN CỦA BẠN"));

    auto *main = new QHBoxLayout;
    scaleLayout(this, main, 14);
    m_thumbnail = new WallpaperThumbnail(engine);
    main->addWidget(m_thumbnail, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    scaleLayout(this, texts, 8);
    texts->addWidget(
        new StudioText(kitText("Dùng ảnh của bạn làm nền"),
                       {16, QFont::DemiBold, ThemeFontRole::title, &ThemeColorTokens::text}));
    texts->addWidget(
        new StudioText(kitText("Ảnh gia đình, phong cảnh… thay cho nền có sẵn của "
                               "kiểu giao diện. Ảnh chỉ lưu trên máy này."),
                       {13, QFont::Normal, ThemeFontRole::body, &ThemeColorTokens::textSecondary}));
    auto *buttons = new QHBoxLayout;
    scaleLayout(this, buttons, 10);
    m_choose = new PaintedChip(kitText("Chọn ảnh"), accentChipLook(13, 14, 8, nullptr));
    connect(m_choose, &QAbstractButton::clicked, this, [this] { m_studio.openFileImporter(); });
    // The look is a function of theme and scale, not fixed values. The corner radius is capped
    // before scaling, so a theme radius of 14 at scale 2 gives 20, not 28.
    m_remove = new PaintedChip(kitText("Xoá ảnh"), [](const AppThemeDefinition &t, double k) {
        ChipLook l;
        l.font = t.fontSpec(13, k, QFont::Medium, std::nullopt, ThemeFontRole::body);
        l.padH = 12 * k;
        l.padV = 7 * k;
        l.radius = std::min(t.radius.button, 10.0) * k;
        l.fill = colorFromHex(t.color.surface);
        l.text = colorFromHex(t.color.danger);
        l.outline = colorFromHex(t.color.border);
        l.outlineWidth = 1;
        return l;
    });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { m_studio.removeWallpaper(); });
    buttons->addWidget(m_choose);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    texts->addLayout(buttons);
    m_error = new StudioText(QString(),
                             {12, QFont::Normal, ThemeFontRole::body, &ThemeColorTokens::danger});
    texts->addWidget(m_error);
    main->addLayout(texts, 1);
    // The row's widgets were created without a parent; joining the card's layout makes the card
    // their parent and owner.
    column->addLayout(main);

    // One container for label, percentage and slider, so refresh() can show or hide them together.
    m_scrimBlock = new QWidget;
    auto *scrim = new QVBoxLayout(m_scrimBlock);
    scaleLayout(this, scrim, 4, QMarginsF(0, 4, 0, 0));
    auto *scrimRow = new QHBoxLayout;
    scrimRow->setContentsMargins(0, 0, 0, 0);
    scrimRow->addWidget(
        new StudioText(kitText("Độ phủ giữ chữ rõ"),
                       {13, QFont::Medium, ThemeFontRole::body, &ThemeColorTokens::text}),
        1);
    m_percent =
        new StudioText(QString(), {12, QFont::DemiBold, ThemeFontRole::body,
                                   &ThemeColorTokens::textSecondary, ThemeFontDesign::monospaced});
    scrimRow->addWidget(m_percent, 0, Qt::AlignRight);
    scrim->addLayout(scrimRow);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setAccessibleName(kitText("Độ phủ giữ chữ rõ"));
    m_slider->setRange(0, scrimSliderSteps);
    // Each change of position goes straight to the engine, which holds the value; the percentage
    // text is written in refresh().
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        m_studio.themeEngine().setWallpaperScrim(sliderToScrim(position));
    });
    scrim->addWidget(m_slider);
    column->addWidget(m_scrimBlock);
}

// Works only from the current engine and studio state, so repeated calls are harmless.
void WallpaperSection::refresh() {
    ThemeEngine &engine = m_studio.themeEngine();
    const bool stored = engine.wallpaperData().has_value();
    m_remove->setVisible(stored);
    m_scrimBlock->setVisible(stored);
    const std::optional<QString> &error = m_studio.wallpaperError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    const double scrim = engine.wallpaperScrim();
    m_percent->setText(QString::fromStdString(l10n::tr("%lld%", {scrimPercent(scrim)})));
    // Showing a stored value never writes it back.
    if (!m_slider->isSliderDown() && sliderToScrim(m_slider->value()) != scrim) {
        // Without the blocker, valueChanged would send the position's value to the engine and
        // replace a stored scrim that lies between two steps. The handle still moves, and during a
        // drag it is left to the user.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(scrimToSlider(scrim));
    }
}

} // namespace hqxthemekit
