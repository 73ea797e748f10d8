#include "HQXThemeKit/ThemeStudioParts.h"

#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeContrastChecker.h"
#include "Localization/Localization.h"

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
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StudioText::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void StudioText::setStyle(Style style) {
    m_style = style;
    updateGeometry();
    update();
}

void StudioText::setFontOverride(std::optional<ThemeFontSpec> spec) {
    if (spec == m_fontOverride)
        return;
    m_fontOverride = spec;
    updateGeometry();
    update();
}

void StudioText::setColorOverride(std::optional<QColor> color) {
    if (color == m_colorOverride)
        return;
    m_colorOverride = color;
    update();
}

QString StudioText::shownText() const {
    return m_style.sectionLabel && theme().font.uppercaseLabels ? m_text.toUpper() : m_text;
}

QFont StudioText::currentFont() const {
    if (m_fontOverride)
        return makeThemeFont(*m_fontOverride);
    return theme().scaledFont(m_style.size, uiScale(), m_style.weight, m_style.design,
                              m_style.role);
}

QColor StudioText::currentColor() const {
    return m_colorOverride ? *m_colorOverride : colorFromHex(theme().color.*(m_style.color));
}

StudioText::Laid StudioText::layoutAt(double width) const {
    Laid out;
    const QFont font = currentFont();
    const QFontMetricsF fm(font);
    out.lineHeight = fm.lineSpacing();
    const QString text = shownText();
    if (text.isEmpty()) {
        out.lines << QString();
        return out;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const int max = m_style.maxLines > 0 ? m_style.maxLines : int(ranges.size());
    for (int i = 0; i < ranges.size() && i < max; ++i) {
        if (i == max - 1 && i < ranges.size() - 1)
            out.lines << fm.elidedText(text.mid(ranges[i].first), Qt::ElideRight, width);
        else
            out.lines << text.mid(ranges[i].first, ranges[i].second);
    }
    return out;
}

int StudioText::lineCountAt(double width) const {
    return static_cast<int>(layoutAt(width).lines.size());
}

int StudioText::heightForWidth(int width) const {
    const Laid laid = layoutAt(width);
    return static_cast<int>(std::ceil(laid.lines.size() * laid.lineHeight));
}

QSize StudioText::sizeHint() const {
    const QFontMetricsF fm(currentFont());
    const double w = std::ceil(fm.horizontalAdvance(shownText())) + 1;
    return QSize(static_cast<int>(w), heightForWidth(static_cast<int>(w)));
}

QSize StudioText::minimumSizeHint() const {
    const QFontMetricsF fm(currentFont());
    return QSize(0, static_cast<int>(std::ceil(fm.lineSpacing())));
}

void StudioText::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(currentFont());
    p.setPen(currentColor());
    const Laid laid = layoutAt(width());
    const QFontMetricsF fm(currentFont());
    double y = fm.ascent();
    for (const QString &line : laid.lines) {
        p.drawText(QPointF(0, y), line);
        y += laid.lineHeight;
    }
}

// ---- RadioDot ----

RadioDot::RadioDot(bool selected, QString ThemeColorTokens::*border, QWidget *parent)
    : ThemedWidget(parent), m_selected(selected), m_border(border) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RadioDot::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

RadioDotGeometry RadioDot::geometry() const {
    return radioDotGeometry(m_selected, colorFromHex(theme().color.accent),
                            colorFromHex(theme().color.*m_border), uiScale());
}

QSize RadioDot::sizeHint() const {
    const int side = static_cast<int>(std::ceil(17 * uiScale()));
    return QSize(side, side);
}

void RadioDot::themeChanged() {
    setFixedSize(sizeHint());
    update();
}

void RadioDot::paintEvent(QPaintEvent *) {
    const RadioDotGeometry g = geometry();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(g.ringColor, g.ringWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(g.ring);
    if (g.dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(g.dotColor);
        p.drawEllipse(*g.dot);
    }
}

// ---- PaintedChip ----

PaintedChip::PaintedChip(const QString &text, Look look, QWidget *parent)
    : QAbstractButton(parent), m_look(std::move(look)) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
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
}

PaintedChip::Look accentChipLook(double size, double padH, double padV,
                                 std::function<double(const AppThemeDefinition &, double)> radius) {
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

// ---- Scale-following layouts and contexts ----

void scaleLayout(QWidget *owner, QLayout *layout, double spacing, QMarginsF margins) {
    QPointer<QLayout> target(layout);
    new ThemeContextTracker(owner, [=](ThemeContext *c) {
        if (!target)
            return;
        const double k = c->uiScale();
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
    QPointer<ThemeContext> guard(context);
    new ThemeContextTracker(scaleSource, [guard](ThemeContext *outer) {
        if (guard)
            guard->setUiScale(outer->uiScale());
    });
    context->attach(root);
    return context;
}

} // namespace hqxthemekit
