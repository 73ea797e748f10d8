#include "Study/Views/Pad/KeyboardView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include "Localization/Localization.h"
#include "Study/Views/Pad/StudyPadModel.h"

namespace studyviews {

namespace {
constexpr double kCap = 42;
constexpr double kSpaceWidth = 320;
constexpr double kGap = 6;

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

void KeyboardView::setNextKey(const std::optional<std::string> &key) {
    std::optional<std::string> next;
    if (key && !key->empty())
        next = firstCharacter(*key);
    if (next == m_next)
        return;
    const auto before = highlighted();
    m_next = std::move(next);
    const auto after = highlighted();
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

QSize KeyboardView::sizeHint() const {
    const double k = uiScale();
    std::size_t widest = 0;
    for (const auto &row : m_rows)
        widest = std::max<std::size_t>(widest, QString::fromStdString(row).size());
    const double w = std::max(kSpaceWidth, widest * kCap + (widest - 1) * kGap) * k + 2;
    const double h = (m_rows.size() + 1) * kCap * k + m_rows.size() * kGap * k + 2;
    return QSizeF(w, h).toSize();
}

void KeyboardView::themeChanged() {
    updateGeometry();
    relayout();
    update();
}

void KeyboardView::resizeEvent(QResizeEvent *) {
    relayout();
}

void KeyboardView::relayout() {
    m_caps = keyboardCaps(m_rows, uiScale(), width());
    for (auto &cap : m_caps)
        cap.rect.translate(0, 1);
}

void KeyboardView::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &t = theme();
    const double radius = keyCapRadius(t, uiScale());
    const double outline = keyCapOutlineWidth(t);
    const QFont normal =
        t.scaledFont(14, uiScale(), QFont::Medium, std::nullopt, hqxthemekit::ThemeFontRole::body);
    const QFont bold = t.scaledFont(14, uiScale(), QFont::DemiBold, std::nullopt,
                                    hqxthemekit::ThemeFontRole::body);
    const auto lit = highlighted();
    for (std::size_t i = 0; i < m_caps.size(); ++i) {
        const KeyCap &cap = m_caps[i];
        if (!event->rect().intersects(cap.rect.toAlignedRect().adjusted(-2, -2, 2, 2)))
            continue;
        const bool on = lit == i;
        p.setPen(QPen(on ? t.color.accentColor() : t.color.borderColor(), outline));
        p.setBrush(on ? t.color.accentColor() : t.color.surfaceAltColor());
        p.drawRoundedRect(cap.rect, radius, radius);
        p.setFont(on ? bold : normal);
        p.setPen(on ? t.color.onAccentColor() : t.color.textColor());
        p.drawText(cap.rect, Qt::AlignCenter, cap.label);
    }
}

} // namespace studyviews
