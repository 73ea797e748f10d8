#include "Features/Home/HomeParts.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "DesignSystem/AccessibleRole.h"
#include "DesignSystem/PlantTreeIcon.h"
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemeGeometry.h"

namespace home {

using hqxthemekit::ThemeContext;
using hqxthemekit::tokenColor;

CardPair::CardPair(QWidget *first, QWidget *second, double firstMin, double secondWidth,
                   double spacing, QWidget *parent)
    : QWidget(parent), box_(new QBoxLayout(QBoxLayout::TopToBottom, this)), second_(second),
      firstMin_(firstMin), secondWidth_(secondWidth), spacing_(spacing) {
    box_->setContentsMargins(0, 0, 0, 0);
    box_->addWidget(first, 1);
    box_->addWidget(second, 0);
    box_->setAlignment(first, Qt::AlignTop);
    box_->setAlignment(second, Qt::AlignTop);
}

bool CardPair::fits(double width, double k, double firstMin, double secondWidth, double spacing) {
    return width >= (firstMin + spacing + secondWidth) * k;
}

void CardPair::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    apply(width());
}

void CardPair::apply(int width) {
    const double k = ThemeContext::of(this)->uiScale();
    const bool side = fits(width, k, firstMin_, secondWidth_, spacing_);
    box_->setSpacing(int(std::round(spacing_ * k)));
    if (side == sideBySide_ &&
        box_->direction() == (side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    sideBySide_ = side;
    box_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (side)
        second_->setFixedWidth(int(std::round(secondWidth_ * k)));
    else {
        second_->setMinimumWidth(0);
        second_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

OutlinedCard::OutlinedCard(bool outlined, QWidget *parent)
    : ThemedCard(std::nullopt, false, parent), outlined_(outlined) {}

void OutlinedCard::paintEvent(QPaintEvent *event) {
    ThemedCard::paintEvent(event);
    if (!outlined_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = theme().radius.card * uiScale();
    QPainterPath path;
    path.addRoundedRect(faceRect().adjusted(1, 1, -1, -1), r, r);
    p.strokePath(path, QPen(theme().color.accentColor(), 2));
}

PressableCard::PressableCard(QWidget *parent) : ThemedCard(std::nullopt, false, parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    designsystem::setAccessibleRole(this, QAccessible::Button);
}

void PressableCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    ThemedCard::mouseReleaseEvent(event);
}

void PressableCard::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space) {
        emit clicked();
        return;
    }
    ThemedCard::keyPressEvent(event);
}

GardenStageButton::GardenStageButton(int stage, const QString &count, const QString &caption,
                                     QWidget *parent)
    : QAbstractButton(parent), stage_(stage), caption_(caption) {
    setText(count);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(count + QStringLiteral(" · ") + caption);
    tracker_ = new hqxthemekit::ThemeContextTracker(this, [this](ThemeContext *) {
        updateGeometry();
        update();
    });
}

QSize GardenStageButton::sizeHint() const {
    const ThemeContext *c = tracker_->context();
    const double k = c->uiScale();
    const QFontMetricsF count(
        c->sz(13, QFont::DemiBold, std::nullopt, hqxthemekit::ThemeFontRole::body));
    const QFontMetricsF caption(
        c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body));
    const double textWidth =
        std::max(count.horizontalAdvance(text()), caption.horizontalAdvance(caption_));
    const double w = 8 * k + 24 * k + 8 * k + textWidth + 8 * k;
    const double h = 6 * k + std::max(32 * k, count.height() + 2 + caption.height()) + 6 * k;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

QSize GardenStageButton::minimumSizeHint() const {
    return QSize(0, sizeHint().height());
}

void GardenStageButton::paintEvent(QPaintEvent *) {
    const ThemeContext *c = tracker_->context();
    const auto &t = c->theme();
    const double k = c->uiScale();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(face, 8 * k, 8 * k);
    p.fillPath(shape, tokenColor(t.color.surfaceAlt, isDown() ? 0.9 : 0.6));
    p.strokePath(shape, QPen(tokenColor(t.color.border, 0.8), 1));

    const double plantW = 24 * k, plantH = 32 * k;
    const QPointF plantAt(8 * k, (height() - plantH) / 2);
    p.drawPixmap(plantAt,
                 designsystem::plantPixmap(stage_, plantW, plantH, true,
                                           t.color.textSecondaryColor(), devicePixelRatioF()));

    const QFont countFont =
        c->sz(13, QFont::DemiBold, std::nullopt, hqxthemekit::ThemeFontRole::body);
    const QFont captionFont =
        c->sz(11, QFont::Normal, std::nullopt, hqxthemekit::ThemeFontRole::body);
    const QFontMetricsF cm(countFont), sm(captionFont);
    const double x = plantAt.x() + plantW + 8 * k;
    const double textW = std::max(0.0, width() - x - 8 * k);
    const double top = (height() - (cm.height() + 2 + sm.height())) / 2;
    p.setFont(countFont);
    p.setPen(t.color.textColor());
    p.drawText(QRectF(x, top, textW, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cm.elidedText(text(), Qt::ElideRight, textW));
    p.setFont(captionFont);
    p.setPen(t.color.textSecondaryColor());
    p.drawText(QRectF(x, top + cm.height() + 2, textW, sm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(caption_, Qt::ElideRight, textW));
}

} // namespace home
