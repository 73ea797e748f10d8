/*
 * Draws a keyboard and marks the cap of the expected key. The caps are laid out from the letter
 * rows, the key scale and the widget width, and are laid out again when any of these changes.
 * Painting copies a cached picture of the unlit caps and draws the lit one directly, so moving the
 * highlight repaints two small areas and leaves the cache valid.
 */
#include "Study/Views/Pad/KeyboardView.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QtMath>

#include "Localization/Localization.h"
#include "Study/Views/Pad/StudyPadModel.h"

namespace studyviews {

namespace {
constexpr double kCap = 42;
constexpr double kSpaceWidth = 320;
constexpr double kGap = 6;

// Cuts at a grapheme boundary, so a letter followed by combining marks stays whole.
std::string firstCharacter(const std::string &text) {
    const QString s = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    const qsizetype end = finder.toNextBoundary();
    return s.left(end < 0 ? s.size() : end).toStdString();
}
} // namespace

std::vector<KeyCap> keyboardCaps(const std::vector<std::string> &rows, double k, double width) {
    std::vector<KeyCap> caps;
    double y = 0;
    for (const auto &row : rows) {
        const QString letters = QString::fromStdString(row);
        // A row of n letters has n caps and n - 1 gaps. Ten letters at scale 1 take 420 + 54 =
        // 474, so in a width of 476 the row starts at x = 1; nine letters take 426 and start at
        // 25.
        const double rowWidth = letters.size() * kCap * k + (letters.size() - 1) * kGap * k;
        double x = (width - rowWidth) / 2;
        for (const QChar c : letters) {
            caps.push_back({QString(c).toStdString(), QString(c), {x, y, kCap * k, kCap * k}});
            x += (kCap + kGap) * k;
        }
        y += (kCap + kGap) * k;
    }
    caps.push_back({" ",
                    QString::fromStdString(l10n::tr("space")),
                    {(width - kSpaceWidth * k) / 2, y, kSpaceWidth * k, kCap * k},
                    true});
    return caps;
}

std::vector<std::string> KeyboardView::letterRows() {
    return {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
}

KeyboardView::KeyboardView(std::vector<std::string> rows, QWidget *parent)
    : NextKeyView(parent), m_rows(std::move(rows)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    relayout();
}

// An empty key counts as no key. The old cap has to be found before m_next changes, because both
// the old and the new cap need repainting.
void KeyboardView::setNextKey(const std::optional<std::string> &key) {
    std::optional<std::string> next;
    if (key && !key->empty())
        next = firstCharacter(*key);
    if (next == m_next)
        return;
    const auto before = highlighted();
    m_next = std::move(next);
    const auto after = highlighted();
    // The outline reaches outside the cap's rectangle; this margin matches the one paintEvent uses
    // for the lit area.
    const int pad = 2;
    if (before)
        update(m_caps[*before].rect.toAlignedRect().adjusted(-pad, -pad, pad, pad));
    if (after)
        update(m_caps[*after].rect.toAlignedRect().adjusted(-pad, -pad, pad, pad));
}

std::optional<std::size_t> KeyboardView::highlighted() const {
    for (std::size_t i = 0; i < m_caps.size(); ++i)
        if (keyCapHighlighted(m_next, m_caps[i].ch))
            return i;
    return std::nullopt;
}

// Negative heights are stored as 0, which means no limit. The caps and the cache are rebuilt only
// if the scale really changes.
void KeyboardView::setRoom(int height) {
    if (height == m_room)
        return;
    const double before = keyScale();
    m_room = std::max(0, height);
    if (keyScale() != before)
        themeChanged();
}

double KeyboardView::keyScale() const {
    return keyScaleIn(m_room);
}

// With three rows, scale 1 needs 4 * 42 + 3 * 6 = 186 plus 2 for the margin. At a UI scale of 1.5,
// a room of 250 gives 248 / 186 = 1.33, and a room of 150 is held at 1. The lower bound is min(1,
// k) so that it never exceeds the upper one, as std::clamp requires.
double KeyboardView::keyScaleIn(int room) const {
    const double k = uiScale();
    if (room <= 0)
        return k;
    const double rows = double(m_rows.size());
    const double atOne = (rows + 1) * kCap + rows * kGap;
    return std::clamp((room - 2) / atOne, std::min(1.0, k), k);
}

QSize KeyboardView::sizeHint() const {
    return sizeHintInRoom(m_room);
}

QSize KeyboardView::sizeHintInRoom(int room) const {
    const double k = keyScaleIn(std::max(0, room));
    std::size_t widest = 0;
    for (const auto &row : m_rows)
        widest = std::max<std::size_t>(widest, QString::fromStdString(row).size());
    // The space bar sets the width when the letter rows are narrower. The standard rows at scale 1
    // give 476 by 188, including 1 pixel on each side for the outline.
    const double w = std::max(kSpaceWidth, widest * kCap + (widest - 1) * kGap) * k + 2;
    const double h = (m_rows.size() + 1) * kCap * k + m_rows.size() * kGap * k + 2;
    return QSizeF(w, h).toSize();
}

void KeyboardView::themeChanged() {
    m_plain = QPixmap();
    updateGeometry();
    relayout();
    update();
}

void KeyboardView::resizeEvent(QResizeEvent *) {
    relayout();
}

// The cap count depends only on the rows, so an index from highlighted() stays valid across a
// relayout. The cached picture shows the old positions and is dropped.
void KeyboardView::relayout() {
    m_plain = QPixmap();
    m_caps = keyboardCaps(m_rows, keyScale(), width());
    for (auto &cap : m_caps)
        cap.rect.translate(0, 1);
}

void KeyboardView::paintCap(QPainter &p, const KeyCap &cap, bool lit) const {
    const auto &t = theme();
    const double radius = keyCapRadius(t, keyScale());
    p.setPen(QPen(lit ? t.color.accentColor() : t.color.borderColor(), keyCapOutlineWidth(t)));
    p.setBrush(lit ? t.color.accentColor() : t.color.surfaceAltColor());
    p.drawRoundedRect(cap.rect, radius, radius);
    p.setFont(t.scaledFont(14, keyScale(), lit ? QFont::DemiBold : QFont::Medium, std::nullopt,
                           hqxthemekit::ThemeFontRole::body));
    p.setPen(lit ? t.color.onAccentColor() : t.color.textColor());
    p.drawText(cap.rect, Qt::AlignCenter, cap.label);
}

const QPixmap &KeyboardView::plainKeyboard(double dpr) {
    // The cache is held in device pixels, so a move to a screen with another pixel ratio redraws
    // it: 476 by 188 at 1.25 becomes 595 by 235.
    const QSize px(qCeil(width() * dpr), qCeil(height() * dpr));
    if (!m_plain.isNull() && m_plain.size() == px && m_plain.devicePixelRatio() == dpr)
        return m_plain;
    m_plain = QPixmap(px);
    m_plain.setDevicePixelRatio(dpr);
    m_plain.fill(Qt::transparent);
    QPainter p(&m_plain);
    p.setRenderHint(QPainter::Antialiasing);
    for (const KeyCap &cap : m_caps)
        paintCap(p, cap, false);
    return m_plain;
}

void KeyboardView::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    const double dpr = devicePixelRatioF();
    const QPixmap &plain = plainKeyboard(dpr);
    // The lit cap is drawn whole over the background, the rest copied from the plain picture;
    // only the rectangles asked for are touched, not their bounding box.
    QRegion copied = event->region();
    const auto lit = highlighted();
    QRect litArea;
    if (lit) {
        litArea = m_caps[*lit].rect.toAlignedRect().adjusted(-2, -2, 2, 2);
        // The plain cap is kept out from under the lit one, or its edge would show through the
        // smoothed corners.
        copied -= litArea;
    }
    // The target is in widget coordinates but the source rectangle is in device pixels, hence the
    // factor dpr.
    for (const QRect &r : copied)
        p.drawPixmap(r, plain, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
    if (lit && event->region().intersects(litArea)) {
        p.setRenderHint(QPainter::Antialiasing);
        paintCap(p, m_caps[*lit], true);
    }
}

} // namespace studyviews
