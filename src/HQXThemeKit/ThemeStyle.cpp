#include "HQXThemeKit/ThemeStyle.h"

#include "HQXThemeKit/ThemeContext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace hqxthemekit {

namespace {
constexpr const char *kDestructive = "qwDestructive";
}

ThemeStyle::ThemeStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      m_theme(AppThemeDefinition::classicFallback()) {}

ThemeStyle *ThemeStyle::current() {
    return qobject_cast<ThemeStyle *>(QApplication::style());
}

ThemeStyle *ThemeStyle::apply(const AppThemeDefinition &theme) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    ThemeStyle *style = current();
    if (!style) {
        style = new ThemeStyle;
        QApplication::setStyle(style);
    }
    style->setTheme(theme);
    return style;
}

void ThemeStyle::setTheme(const AppThemeDefinition &theme) {
    const bool changed = !(theme == m_theme);
    m_theme = theme;
    const QPalette palette = themePalette(theme, QApplication::palette());
    if (palette != QApplication::palette())
        QApplication::setPalette(palette);
    else if (changed)
        for (QWidget *w : QApplication::allWidgets())
            w->update();
}

void ThemeStyle::markDestructive(QAbstractButton *button) {
    button->setProperty(kDestructive, true);
    button->update();
}

bool ThemeStyle::isDestructive(const QWidget *widget) {
    return widget && widget->property(kDestructive).toBool();
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                               QPainter *painter, const QWidget *widget) const {
    const ThemeColorTokens &c = m_theme.color;
    switch (element) {
    case PE_FrameFocusRect: {
        // A click or a window opening gives focus too; the ring is for the keyboard only.
        if (!(option->state & State_KeyboardFocusChange))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(c.accentColor(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 4, 4);
        painter->restore();
        return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        const bool radio = element == PE_IndicatorRadioButton;
        const bool on = option->state & State_On;
        const bool partial = option->state & State_NoChange;
        const bool enabled = option->state & State_Enabled;
        QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const double side = std::min(box.width(), box.height());
        box = QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter->setOpacity(0.5);
        QPainterPath shape;
        if (radio)
            shape.addEllipse(box);
        else
            shape.addRoundedRect(box, 3, 3);
        if (on || partial) {
            painter->fillPath(shape, c.accentColor());
        } else {
            painter->fillPath(shape, c.surfaceColor());
            // The secondary text colour, not the faint border: an empty box must be seen.
            painter->setPen(QPen(c.textSecondaryColor(), 1.2));
            painter->drawPath(shape);
        }
        if (radio && on) {
            const double dot = side * 0.4;
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.onAccentColor());
            painter->drawEllipse(
                QRectF(box.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
        } else if (on) {
            QPen pen(c.onAccentColor(), std::max(1.5, side / 8));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            QPainterPath tick;
            tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
            tick.lineTo(box.left() + side * 0.77, box.top() + side * 0.32);
            painter->drawPath(tick);
        } else if (partial) {
            painter->setPen(
                QPen(c.onAccentColor(), std::max(1.5, side / 8), Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                              QPointF(box.right() - side * 0.28, box.center().y()));
        }
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const {
    if (element == CE_PushButtonLabel && isDestructive(widget)) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            QStyleOptionButton danger = *button;
            danger.palette.setColor(QPalette::ButtonText, m_theme.color.dangerColor());
            QProxyStyle::drawControl(element, &danger, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace hqxthemekit
