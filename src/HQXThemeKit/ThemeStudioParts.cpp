/*
 * Draws and sizes the small widgets and tile faces of the theme studio from the theme and UI scale
 * of the surrounding context. Texts and radio dots keep what they have laid out or drawn until an
 * input changes, while chips ask their look function afresh for every size hint and paint. Line
 * breaks and tile corners sit in process-wide caches without locks, so this code belongs on the
 * GUI thread. The helpers at the end tie layouts and nested contexts to a scale through context
 * trackers, whose callbacks may outlast the objects they adjust and therefore check guarded
 * pointers first.
 */
#include "HQXThemeKit/ThemeStudioParts.h"

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "Localization/Localization.h"
#include "Platform/FocusRing.h"

#include <QCache>
#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace hqxthemekit {

QString kitText(const char *key) {
    return QString::fromStdString(l10n::tr(key));
}

// ---- StudioText ----

StudioText::StudioText(const QString &text, Style style, QWidget *parent)
    : ThemedWidget(parent), m_text(text), m_style(style) {
    // The height depends on the width because the text wraps, and a layout asks heightForWidth()
    // only when the size policy says so.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StudioText::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    forgetLayout();
    updateGeometry();
    update();
}

// Unlike the other setters this one doesn't compare first, so every call drops the laid lines and
// asks for a new layout pass.
void StudioText::setStyle(Style style) {
    m_style = style;
    forgetLayout();
    updateGeometry();
    update();
}

void StudioText::setFontOverride(std::optional<ThemeFontSpec> spec) {
    if (spec == m_fontOverride)
        return;
    m_fontOverride = spec;
    forgetLayout();
    updateGeometry();
    update();
}

// A colour affects neither font nor line breaks, so the laid lines stay and a repaint is enough.
void StudioText::setColorOverride(std::optional<QColor> color) {
    if (color == m_colorOverride)
        return;
    m_colorOverride = color;
    update();
}

// The cached font and lines come from the old theme, so they go before the base class reacts and
// can't be measured again by it.
void StudioText::themeChanged() {
    forgetLayout();
    ThemedWidget::themeChanged();
}

// Must run whenever text, style, font override or theme changes, since the entries in m_laid are
// matched by width alone. References returned earlier by layoutAt() are dead afterwards.
void StudioText::forgetLayout() {
    m_font.reset();
    m_laid.clear();
}

QString StudioText::shownText() const {
    return m_style.sectionLabel && theme().font.uppercaseLabels ? m_text.toUpper() : m_text;
}

// An override replaces size, weight, design and role together. The UI scale isn't passed along
// with it, so the given spec must already include the scale.
QFont StudioText::currentFont() const {
    if (!m_font)
        m_font = m_fontOverride ? makeThemeFont(*m_fontOverride)
                                : theme().scaledFont(m_style.size, uiScale(), m_style.weight,
                                                     m_style.design, m_style.role);
    return *m_font;
}

QColor StudioText::currentColor() const {
    return m_colorOverride ? *m_colorOverride : colorFromHex(theme().color.*(m_style.color));
}

// Finds the lines in two steps: first this widget's own list, matched by exact width, then the
// shared line breaks, which are shaped here into static texts. The reference points into m_laid,
// so it holds only until the next call or forgetLayout().
const StudioText::Laid &StudioText::layoutAt(double width) const {
    for (qsizetype i = 0; i < m_laid.size(); ++i) {
        if (m_laid[i].first == width) {
            if (i > 0)
                m_laid.move(i, 0);
            return m_laid.first().second;
        }
    }
    const QFont font = currentFont();
    const QString text = shownText();
    // Line breaks shared by every text of the process: a change of theme back to fonts already
    // seen breaks nothing again. (The shaped lines stay with each text: they hold font engines,
    // which must not outlive the application.)
    struct Broken {
        QStringList lines;
        double lineHeight = 0;
    };
    static QCache<QString, Broken> shared(4000);
    // The cut is stored with the lines, so maxLines is part of the key. The text is filled in last
    // because a "%2" inside it would otherwise be taken for a placeholder by a later arg().
    const QString key =
        QStringLiteral("%1\n%2\n%3\n%4").arg(font.key()).arg(width).arg(m_style.maxLines).arg(text);
    Broken *broken = shared.object(key);
    if (!broken) {
        broken = new Broken;
        const QFontMetricsF fm(font);
        broken->lineHeight = fm.lineSpacing();
        if (text.isEmpty()) {
            // An empty text still counts as one line, so its widget keeps a line's height instead
            // of collapsing to zero.
            broken->lines << QString();
        } else {
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            QList<QPair<int, int>> ranges;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // Layouts may ask about a width of zero, so the breaking width is held at one or
                // more.
                line.setLineWidth(std::max(1.0, width));
                ranges.append({line.textStart(), line.textLength()});
            }
            layout.endLayout();
            // Without a limit, max equals the number of lines found, so the elision branch below
            // is never taken.
            const int max = m_style.maxLines > 0 ? m_style.maxLines : int(ranges.size());
            for (int i = 0; i < ranges.size() && i < max; ++i) {
                // The last permitted line receives all the remaining text, not just its own range,
                // so that there is something to cut. With maxLines 2 and five lines found, the
                // second is elided from its start to the end of the text.
                if (i == max - 1 && i < ranges.size() - 1)
                    broken->lines << fm.elidedText(text.mid(ranges[i].first), Qt::ElideRight,
                                                   width);
                else
                    broken->lines << text.mid(ranges[i].first, ranges[i].second);
            }
        }
        shared.insert(key, broken);
    }
    Laid out;
    out.lineHeight = broken->lineHeight;
    for (const QString &line : broken->lines) {
        QStaticText shaped(line);
        // Keeps markup-like characters in a text literal, since QStaticText otherwise guesses
        // whether it holds rich text.
        shaped.setTextFormat(Qt::PlainText);
        out.lines << shaped;
    }
    // A handful of widths covers the layout passes and the final paint. The list is ordered by
    // last use, so the entry dropped is the one unused for longest.
    constexpr qsizetype kept = 4;
    if (m_laid.size() == kept)
        m_laid.removeLast();
    m_laid.prepend({width, out});
    return m_laid.first().second;
}

int StudioText::lineCountAt(double width) const {
    return static_cast<int>(layoutAt(width).lines.size());
}

int StudioText::heightForWidth(int width) const {
    const Laid &laid = layoutAt(width);
    // Rounded up so the last line isn't clipped: three lines of 16.4 give 49.2, hence 50.
    return static_cast<int>(std::ceil(laid.lines.size() * laid.lineHeight));
}

QSize StudioText::sizeHint() const {
    const QFontMetricsF fm(currentFont());
    // The extra unit keeps rounding from wrapping a text that should fit on one line: an advance
    // of 80.3 becomes 81, then 82.
    const double w = std::ceil(fm.horizontalAdvance(shownText())) + 1;
    return QSize(static_cast<int>(w), heightForWidth(static_cast<int>(w)));
}

QSize StudioText::minimumSizeHint() const {
    const QFontMetricsF fm(currentFont());
    // No minimum width, so a layout may squeeze the text and let it wrap, but never below one line
    // in height.
    return QSize(0, static_cast<int>(std::ceil(fm.lineSpacing())));
}

void StudioText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(currentFont());
    p.setPen(currentColor());
    const Laid &laid = layoutAt(width());
    double top = 0;
    for (const QStaticText &line : laid.lines) {
        // drawStaticText() takes the top left corner, not the baseline, so the first line starts
        // at 0 with no ascent added.
        p.drawStaticText(QPointF(0, top), line);
        top += laid.lineHeight;
    }
}

// ---- RadioDot ----

RadioDot::RadioDot(bool selected, QString ThemeColorTokens::*border, QWidget *parent)
    : ThemedWidget(parent), m_selected(selected), m_border(border) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through to the widget underneath, so a dot placed on a tile doesn't block the
    // tile.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RadioDot::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Gives the painted parts in widget coordinates. On a RadioDot this name hides
// QWidget::geometry(), which is the widget's place in its parent.
RadioDotGeometry RadioDot::geometry() const {
    return radioDotGeometry(m_selected, colorFromHex(theme().color.accent),
                            colorFromHex(theme().color.*m_border), uiScale());
}

QSize RadioDot::sizeHint() const {
    // Rounded up so the whole ring fits: at scale 1.25 the frame is 21.25 and the side 22.
    const int side = static_cast<int>(std::ceil(17 * uiScale()));
    return QSize(side, side);
}

void RadioDot::themeChanged() {
    setFixedSize(sizeHint());
    update();
}

void RadioDot::paintEvent(QPaintEvent *) {
    const RadioDotGeometry g = geometry();
    const double dpr = devicePixelRatioF();
    const QSize px(static_cast<int>(std::ceil(width() * dpr)),
                   static_cast<int>(std::ceil(height() * dpr)));
    // A stroked ellipse is slow to draw: the picture is kept until its look changes.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(m_selected)
                            .arg(g.ringColor.rgba(), 0, 16)
                            .arg(g.dotColor.rgba(), 0, 16)
                            .arg(g.ringWidth)
                            .arg(g.ring.width());
    // Pixel size and device pixel ratio are compared separately because the key holds only the
    // look, so moving to a screen of another density also redraws the picture.
    if (m_picture.size() != px || m_picture.devicePixelRatio() != dpr || key != m_pictureKey) {
        m_picture = QPixmap(px);
        // Set before the painter opens, so the geometry can be drawn in points while the pixmap
        // holds device pixels.
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::transparent);
        QPainter pp(&m_picture);
        pp.setRenderHint(QPainter::Antialiasing);
        pp.setPen(QPen(g.ringColor, g.ringWidth));
        pp.setBrush(Qt::NoBrush);
        pp.drawEllipse(g.ring);
        if (g.dot) {
            pp.setPen(Qt::NoPen);
            pp.setBrush(g.dotColor);
            pp.drawEllipse(*g.dot);
        }
        m_pictureKey = key;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

// ---- PaintedChip ----

PaintedChip::PaintedChip(const QString &text, Look look, QWidget *parent)
    : QAbstractButton(parent), m_look(std::move(look)) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // look() reads its context through this tracker, so it has to exist before the first size hint
    // or paint. Nothing of the look is stored, so a change of context needs only a new layout and
    // repaint.
    m_tracker = new ThemeContextTracker(this, [this](ThemeContext *) {
        updateGeometry();
        update();
    });
}

ChipLook PaintedChip::look() const {
    const ThemeContext *c = m_tracker->context();
    return m_look(c->theme(), c->uiScale());
}

QSize PaintedChip::sizeHint() const {
    const ChipLook l = look();
    const QFontMetricsF fm(makeThemeFont(l.font));
    return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 2 * l.padH)),
                 static_cast<int>(std::ceil(fm.height() + 2 * l.padV)));
}

void PaintedChip::paintEvent(QPaintEvent *) {
    const ChipLook l = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // A negative radius makes a capsule. Any other is limited to half the shorter side: 20 on an
    // 80 by 30 chip becomes 15.
    const double radius =
        l.radius < 0 ? r.height() / 2 : std::min(l.radius, std::min(r.width(), r.height()) / 2);
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    p.fillPath(shape, isDown() ? l.fill.darker(110) : l.fill);
    if (l.outline.isValid() && l.outlineWidth > 0)
        p.strokePath(shape, QPen(l.outline, l.outlineWidth));
    p.setFont(makeThemeFont(l.font));
    p.setPen(l.text);
    p.drawText(r, Qt::AlignCenter, text());
    if (platform::focusShown(this)) {
        const ThemeContext *c = ThemeContext::of(this);
        const QColor accent = c->theme().color.accentColor();
        // An accent ring would vanish against an accent fill, so such a chip takes its text colour
        // for the ring.
        platform::paintFocusRing(p, r, radius, l.fill == accent ? l.text : accent, c->uiScale());
    }
}

PaintedChip::Look accentChipLook(double size, double padH, double padV,
                                 std::function<double(const AppThemeDefinition &, double)> radius) {
    // Everything is captured by value, because the returned function lives on in the chip long
    // after this call. An empty radius function yields -1, which the chip draws as a capsule.
    return [=](const AppThemeDefinition &t, double k) {
        ChipLook l;
        l.font = t.fontSpec(size, k, QFont::DemiBold, std::nullopt, ThemeFontRole::body);
        l.padH = padH * k;
        l.padV = padV * k;
        l.radius = radius ? radius(t, k) : -1;
        l.fill = colorFromHex(t.color.accent);
        l.text = colorFromHex(t.color.onAccent);
        return l;
    };
}

// ---- Tile faces ----

void paintTileFocus(QPainter &p, const QWidget *tile, const TileStyle &style, double k) {
    if (!platform::focusShown(tile))
        return;
    // Shrinks the face by the full line width, and the radius by as much, so the ring follows the
    // outline's inner edge: radius 12 with a 2 wide line leaves 10.
    const QRectF face =
        QRectF(tile->rect())
            .adjusted(style.lineWidth, style.lineWidth, -style.lineWidth, -style.lineWidth);
    platform::paintFocusRing(p, face, std::max(0.0, style.radius - style.lineWidth),
                             ThemeContext::of(tile)->theme().color.accentColor(), k);
}

void paintTileFace(QPainter &p, const QSize &size, const TileStyle &st) {
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // A stroke is centred on its path, so moving the path in by half the line width keeps the
    // outline within the tile.
    const double inset = st.lineWidth / 2;
    const double radius = std::max(0.0, st.radius);
    // Device pixels of a corner: the curve and the outline, with a pixel to spare.
    const int corner = static_cast<int>(std::ceil((radius + st.lineWidth) * dpr)) + 1;
    const QSize px(static_cast<int>(std::ceil(size.width() * dpr)),
                   static_cast<int>(std::ceil(size.height() * dpr)));
    const auto draw = [&](QPaintDevice &device, const QSizeF &area) {
        QPainter dp(&device);
        dp.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), area).adjusted(inset, inset, -inset, -inset),
                             radius, radius);
        dp.fillPath(shape, st.fill);
        dp.strokePath(shape, QPen(st.stroke, st.lineWidth));
    };
    // Draws directly where slices can't work: on a tile too small for two corners and a middle
    // pixel, under a transform, or at a fractional ratio, where slice edges would miss whole
    // pixels.
    if (px.width() < 2 * corner + 1 || px.height() < 2 * corner + 1 ||
        !p.worldTransform().isIdentity() || dpr != std::round(dpr)) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(
            QRectF(QPointF(0, 0), QSizeF(size)).adjusted(inset, inset, -inset, -inset), radius,
            radius);
        p.fillPath(shape, st.fill);
        p.strokePath(shape, QPen(st.stroke, st.lineWidth));
        p.restore();
        return;
    }
    // The face at the smallest size that holds both corners and one pixel between them: its
    // middle row and column are what every longer edge repeats.
    static QCache<QString, QImage> slices(64);
    // The tile's size is left out on purpose: tiles of every size share one slice image as long as
    // look and ratio agree.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(radius)
                            .arg(st.lineWidth)
                            .arg(st.fill.rgba(), 0, 16)
                            .arg(st.stroke.rgba(), 0, 16)
                            .arg(dpr);
    QImage *source = slices.object(key);
    if (!source) {
        const int side = 2 * corner + 1;
        source = new QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        source->setDevicePixelRatio(dpr);
        source->fill(Qt::transparent);
        draw(*source, QSizeF(side / dpr, side / dpr));
        slices.insert(key, source);
    }
    // From here on everything is in device pixels. For corners of 23, a 200 by 100 tile at ratio 2
    // is 400 by 200, leaving a middle of 354 by 154 to fill.
    const int c = corner, w = px.width(), h = px.height();
    const int midW = w - 2 * c, midH = h - 2 * c;
    struct Piece {
        QRect from, to;
    };
    // Source and target of the nine pieces, row by row. Corners are copied one to one, edges
    // stretch along their length only, and the single centre pixel fills the middle.
    const Piece pieces[] = {
        {{0, 0, c, c}, {0, 0, c, c}},
        {{c, 0, 1, c}, {c, 0, midW, c}},
        {{c + 1, 0, c, c}, {w - c, 0, c, c}},
        {{0, c, c, 1}, {0, c, c, midH}},
        {{c, c, 1, 1}, {c, c, midW, midH}},
        {{c + 1, c, c, 1}, {w - c, c, c, midH}},
        {{0, c + 1, c, c}, {0, h - c, c, c}},
        {{c, c + 1, 1, c}, {c, h - c, midW, c}},
        {{c + 1, c + 1, c, c}, {w - c, h - c, c, c}},
    };
    // A copy with ratio 1, so that source rectangles count pixels. Changing the cached image
    // itself would spoil it for the next tile.
    const QImage plain = [&] {
        QImage img = *source;
        img.setDevicePixelRatio(1);
        return img;
    }();
    p.save();
    // Cancels the device's own scaling, so the target rectangles land on exact device pixels.
    p.scale(1 / dpr, 1 / dpr);
    for (const Piece &piece : pieces)
        p.drawImage(piece.to, plain, piece.from);
    p.restore();
}

// ---- Scale-following layouts and contexts ----

void scaleLayout(QWidget *owner, QLayout *layout, double spacing, QMarginsF margins) {
    // The layout can be deleted before its owner, and the callback then has nothing to adjust.
    QPointer<QLayout> target(layout);
    new ThemeContextTracker(owner, [=](ThemeContext *c) {
        if (!target)
            return;
        const double k = c->uiScale();
        // Layouts take whole numbers, so values are rounded, halves upwards: a spacing of 6 at
        // scale 1.25 is 7.5 and becomes 8.
        target->setSpacing(static_cast<int>(std::round(spacing * k)));
        target->setContentsMargins(static_cast<int>(std::round(margins.left() * k)),
                                   static_cast<int>(std::round(margins.top() * k)),
                                   static_cast<int>(std::round(margins.right() * k)),
                                   static_cast<int>(std::round(margins.bottom() * k)));
    });
}

ThemeContext *overrideContext(QWidget *root, QWidget *scaleSource,
                              const AppThemeDefinition &theme) {
    auto *context = new ThemeContext(root);
    context->setTheme(theme);
    // The tracker follows scaleSource while the context belongs to root. Either may go first, so
    // the callback checks that the context still exists.
    QPointer<ThemeContext> guard(context);
    new ThemeContextTracker(scaleSource, [guard](ThemeContext *outer) {
        if (guard)
            guard->setUiScale(outer->uiScale());
    });
    // Attached last, so the widgets under root meet the context with its theme already set.
    context->attach(root);
    return context;
}

} // namespace hqxthemekit
