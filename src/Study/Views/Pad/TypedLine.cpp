/*
 * Draws the learner's text as wrapped monospaced cells and plays two motions over it. New cells
 * arrive through the store's typing signal, are laid out for the current width and are painted
 * from that stored layout. Feedback signals start the shake and pop animations, whose values end
 * in one offset and scale that only the painter applies. Layout and cell rectangles therefore stay
 * at rest while the text moves.
 */
#include "Study/Views/Pad/TypedLine.h"

#include <cmath>

#include <QPaintEvent>
#include <QPainter>

#include "DesignSystem/ThemeFX.h"

namespace studyviews {

namespace {
constexpr double kLineGap = 6;    // between wrapped lines, unscaled
constexpr double kShakeRoom = 10; // points each side for the shake
constexpr int kShakeMs = 320;
constexpr int kPopUpMs = 100;
constexpr int kPopMs = 400;
} // namespace

// The direct themeChanged() call fills m_style and m_font before anything is laid out or painted,
// because a virtual call made by the base constructor cannot reach this class.
CellLineView::CellLineView(double fontSize, QWidget *parent)
    : ThemedWidget(parent), m_fontSize(fontSize) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    themeChanged();
}

QFont CellLineView::cellFont() const {
    return m_font;
}

// Grows with the interface scale, as the shake's strength does; text shifted beyond this room can
// be clipped at the widget's edge.
double CellLineView::sideRoom() const {
    return kShakeRoom * uiScale();
}

void CellLineView::themeChanged() {
    m_style.emplace(theme());
    m_font = theme().scaledFont(m_fontSize, uiScale(), QFont::Medium,
                                hqxthemekit::ThemeFontDesign::monospaced,
                                hqxthemekit::ThemeFontRole::body);
    // Must follow the new font, since the cell rectangles come from its metrics.
    relayout();
    updateGeometry();
    update();
}

// Takes the side room off both edges, so at scale 1 a width of 300 leaves 280 for text. The floor
// of 1 keeps the wrap width positive in a very narrow widget.
CellLayout CellLineView::layoutFor(double width) const {
    return layoutCells(m_cells, QFontMetricsF(m_font), std::max(1.0, width - 2 * sideRoom()),
                       kLineGap);
}

void CellLineView::relayout() {
    m_layout = layoutFor(width());
}

QString CellLineView::text() const {
    QString out;
    for (const auto &c : m_cells)
        out += QString::fromStdString(c.ch);
    return out;
}

void CellLineView::setCells(std::vector<qwcore::CharCell> cells) {
    if (cells == m_cells)
        return;
    const bool sameText = cells.size() == m_cells.size() &&
                          std::equal(cells.begin(), cells.end(), m_cells.begin(),
                                     [](const auto &a, const auto &b) { return a.ch == b.ch; });
    // With the same characters the stored layout is kept, and only the changed cells are
    // repainted. This holds only at rest, because cellRect() ignores the motion and would mark the
    // wrong area during a shake or pop.
    if (sameText && m_scale == 1 && m_offsetX == 0) {
        QRegion dirty;
        const int pad = qCeil(3 * uiScale());
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (!(cells[i] == m_cells[i]))
                dirty += cellRect(i).toAlignedRect().adjusted(-pad, -pad, pad, pad);
        m_cells = std::move(cells);
        update(dirty);
        return;
    }
    m_cells = std::move(cells);
    setAccessibleName(text());
    const QSizeF before = m_layout.size;
    relayout();
    if (m_layout.size != before)
        updateGeometry();
    update();
}

// The layout starts at x = 0, so the side room is added here. An index past the last cell throws.
QRectF CellLineView::cellRect(std::size_t index) const {
    return m_layout.rects.at(index).translated(sideRoom(), 0);
}

CellLook CellLineView::cellLook(std::size_t index) const {
    return m_style->look(m_cells.at(index));
}

// Measures without touching m_layout, so a parent layout may try several widths while painting
// keeps the current one.
int CellLineView::heightForWidth(int width) const {
    return qCeil(layoutFor(width).size.height());
}

QSize CellLineView::sizeHint() const {
    // A width of 1e9 keeps the cells on one line, which makes the hint the unwrapped size.
    const CellLayout single = layoutCells(m_cells, QFontMetricsF(m_font), 1e9, kLineGap);
    return QSize(qCeil(single.size.width() + 2 * sideRoom()), qCeil(single.size.height()));
}

QSize CellLineView::minimumSizeHint() const {
    return QSize(qCeil(QFontMetricsF(m_font).maxWidth() + 2 * sideRoom()),
                 qCeil(QFontMetricsF(m_font).height()));
}

void CellLineView::resizeEvent(QResizeEvent *) {
    relayout();
}

void CellLineView::setMotion(double offsetX, double scale) {
    if (offsetX == m_offsetX && scale == m_scale)
        return;
    m_offsetX = offsetX;
    m_scale = scale;
    update();
}

void CellLineView::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (m_scale != 1 || m_offsetX != 0) {
        const QPointF centre = QRectF(rect()).center();
        // Scales about the widget's centre. The offset is added outside the scaling, so the pop
        // does not enlarge the shake's distance.
        p.translate(centre.x() + m_offsetX, centre.y());
        p.scale(m_scale, m_scale);
        p.translate(-centre.x(), -centre.y());
    }
    p.setFont(m_font);
    const QFontMetricsF metrics(m_font);
    const double underlineY = metrics.underlinePos() + 1;
    const double underlineWidth = std::max(1.0, metrics.lineWidth());
    const QRect clip = event->rect();
    const bool moved = m_scale != 1 || m_offsetX != 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const QRectF r = cellRect(i);
        // Clipping by cell works only at rest: the rectangles are untransformed, while the clip
        // covers the moved picture.
        if (!moved && !clip.intersects(r.toAlignedRect().adjusted(-3, -3, 3, 3)))
            continue;
        const CellLook look = m_style->look(m_cells[i]);
        if (look.background) {
            p.setPen(Qt::NoPen);
            p.setBrush(*look.background);
            p.drawRoundedRect(r.adjusted(0, 0, 0, 0), 3 * uiScale(), 3 * uiScale());
        }
        p.setPen(look.foreground);
        const double baseline = m_layout.baselines[i];
        p.drawText(QPointF(r.left(), baseline), QString::fromStdString(m_cells[i].ch));
        if (look.underline) {
            p.setPen(QPen(look.foreground, underlineWidth));
            p.drawLine(QPointF(r.left(), baseline + underlineY),
                       QPointF(r.right(), baseline + underlineY));
        }
    }
}

// The store must not be null. Taking its present feedback as the baseline keeps earlier nonces
// from starting a motion in a new line.
TypedLine::TypedLine(study::StudyStore *store, double fontSize, QWidget *parent)
    : CellLineView(fontSize, parent), m_store(store), m_feedback(store->feedback()) {
    setCells(store->typing().cells);
    connect(store, &study::StudyStore::typingChanged, this,
            [this] { setCells(m_store->typing().cells); });
    connect(store, &study::StudyStore::feedbackChanged, this, &TypedLine::onFeedback);

    m_shake.setStartValue(0.0);
    m_shake.setEndValue(1.0);
    m_shake.setDuration(kShakeMs);
    // The theme's effect is looked up on each tick, so a theme change during a run takes effect at
    // once.
    connect(&m_shake, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const auto fx = designsystem::ThemeFX::of(theme().id.toStdString());
        // Ends on a whole step, where the offset is back at 0.
        const double t = v.toDouble();
        m_shakeOffset =
            designsystem::ShakeEffect{fx.shake * uiScale(), fx.stepped, t >= 1 ? 1.0 : t}.offset();
        applyMotion();
    });

    m_pop.setStartValue(0.0);
    // The end value equals the duration, so with the default linear easing the animated value is
    // the elapsed milliseconds that popScaleAt() expects.
    m_pop.setEndValue(double(kPopMs));
    m_pop.setDuration(kPopMs);
    connect(&m_pop, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double peak = designsystem::ThemeFX::of(theme().id.toStdString()).pop;
        m_popScale = popScaleAt(v.toDouble(), peak);
        applyMotion();
    });
}

// Eases up to the peak, then decays. With a peak of 1.1, 50 ms gives 1.05, 100 ms gives 1.1 and
// 200 ms about 1.064. Both ends return exactly 1, which the exact comparisons with m_scale rely
// on.
double popScaleAt(double ms, double peak) {
    if (ms <= 0 || ms >= kPopMs)
        return 1;
    if (ms <= kPopUpMs) {
        const double u = ms / kPopUpMs;
        return 1 + (peak - 1) * (u * u * (3 - 2 * u));
    }
    // A critically damped spring of 0.5 s.
    const double s = (ms - kPopUpMs) / 1000.0;
    const double omega = 2 * M_PI / 0.5;
    return 1 + (peak - 1) * (1 + omega * s) * std::exp(-omega * s);
}

bool TypedLine::shaking() const {
    return m_shake.state() == QAbstractAnimation::Running;
}
bool TypedLine::popping() const {
    return m_pop.state() == QAbstractAnimation::Running;
}

void TypedLine::onFeedback() {
    const study::StudyFeedback now = m_store->feedback();
    const bool shake = now.shakeNonce != m_feedback.shakeNonce;
    const bool pop = now.popNonce != m_feedback.popNonce;
    // Stored before the reduced-motion return, so a nonce skipped there does not play later.
    m_feedback = now;
    if (context()->reduceMotion())
        return;
    if (shake) {
        // start() does nothing on a running animation, so stopping first makes a second wrong key
        // shake from the beginning.
        m_shake.stop();
        m_shake.start();
    }
    if (pop) {
        m_pop.stop();
        m_pop.start();
    }
}

// Passes both values together, so a shake and a pop can overlap without either resetting the
// other.
void TypedLine::applyMotion() {
    setMotion(m_shakeOffset, m_popScale);
}

} // namespace studyviews
