#include "HQXThemeKit/Segmented.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

namespace hqxthemekit {

Segmented::Segmented(const QList<Option> &options, const QVariant &selection, QWidget *parent)
    : ThemedWidget(parent), m_options(options), m_selection(selection) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void Segmented::setOptions(const QList<Option> &options) {
    m_options = options;
    clampScroll();
    updateGeometry();
    update();
}

void Segmented::setSelection(const QVariant &value) {
    if (value == m_selection)
        return;
    m_selection = value;
    updateGeometry();
    update();
}

QFont Segmented::labelFont(bool selected) const {
    return theme().scaledFont(13, uiScale(), selected ? QFont::DemiBold : QFont::Normal,
                              std::nullopt, ThemeFontRole::body);
}

QList<QSizeF> Segmented::labelSizes() const {
    const QFontMetricsF regular(labelFont(false)), bold(labelFont(true));
    QList<QSizeF> sizes;
    for (const auto &o : m_options) {
        const QFontMetricsF &fm = o.first == m_selection ? bold : regular;
        sizes.append(QSizeF(std::ceil(fm.horizontalAdvance(o.second)), std::ceil(fm.height())));
    }
    return sizes;
}

QList<QRectF> Segmented::segmentRectsNow() const {
    QList<QRectF> rects = segmentRects(labelSizes(), metrics());
    for (auto &r : rects)
        r.translate(-m_scroll, 0);
    return rects;
}

QSize Segmented::sizeHint() const {
    return segmentedTrackSize(labelSizes(), metrics()).toSize() + QSize(1, 1);
}

QSize Segmented::minimumSizeHint() const {
    const QSize full = sizeHint();
    return QSize(std::min(full.width(), static_cast<int>(80 * uiScale())), full.height());
}

void Segmented::clampScroll() {
    const double full = segmentedTrackSize(labelSizes(), metrics()).width();
    m_scroll = std::clamp(m_scroll, 0.0, std::max(0.0, full - width()));
}

void Segmented::resizeEvent(QResizeEvent *event) {
    ThemedWidget::resizeEvent(event);
    clampScroll();
}

void Segmented::themeChanged() {
    clampScroll();
    ThemedWidget::themeChanged();
}

void Segmented::paintEvent(QPaintEvent *) {
    const AppThemeDefinition &t = theme();
    const SegmentedMetrics m = metrics();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF track = QRectF(rect());
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, m.outerRadius, m.outerRadius);
    p.fillPath(trackPath, t.color.surfaceAltColor());

    p.save();
    p.setClipPath(trackPath);
    const QList<QRectF> rects = segmentRectsNow();
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const QRectF r = rects[i];
        const bool selected = m_options[i].first == m_selection;
        QColor textColor = t.color.textColor();
        if (selected) {
            QPainterPath bg;
            switch (m.look) {
            case SegmentedLook::pill:
                bg.addRoundedRect(r, r.height() / 2, r.height() / 2);
                p.fillPath(bg, t.color.accentColor());
                textColor = t.color.onAccentColor();
                break;
            case SegmentedLook::square:
                bg.addRoundedRect(r, m.selectedRadius, m.selectedRadius);
                p.fillPath(bg, t.color.accentColor());
                textColor = t.color.onAccentColor();
                break;
            case SegmentedLook::underline: {
                bg.addRoundedRect(r, m.innerRadius, m.innerRadius);
                p.fillPath(bg, tokenColor(t.color.accent, 0.14));
                const QRectF bar(r.left() + m.underlineInset, r.bottom() - m.underlineHeight,
                                 r.width() - 2 * m.underlineInset, m.underlineHeight);
                p.fillRect(bar, t.color.accentColor());
                textColor = t.color.accentColor();
                break;
            }
            case SegmentedLook::standard:
                bg.addRoundedRect(r, m.innerRadius, m.innerRadius);
                p.fillPath(bg, t.color.accentColor());
                textColor = t.color.onAccentColor();
                break;
            }
        }
        p.setFont(labelFont(selected));
        p.setPen(textColor);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_options[i].second);
    }
    p.restore();

    QPen pen(t.color.borderColor(), m.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    const double half = m.strokeWidth / 2;
    QPainterPath outline;
    outline.addRoundedRect(track.adjusted(half, half, -half, -half), m.outerRadius, m.outerRadius);
    p.strokePath(outline, pen);
}

void Segmented::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QList<QRectF> rects = segmentRectsNow();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(event->position())) {
            const QVariant value = m_options[i].first;
            setSelection(value);
            emit activated(value);
            return;
        }
    }
}

void Segmented::wheelEvent(QWheelEvent *event) {
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    const double before = m_scroll;
    m_scroll -= step / 4.0;
    clampScroll();
    if (m_scroll != before) {
        update();
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace hqxthemekit
