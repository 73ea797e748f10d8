/*
 * Shows the time left until a deadline given in the room's server clock. The base class holds the
 * deadline and a tick that books its successor while the widget is shown. No remaining time is
 * stored: each paint works it out anew from end() and serverNow(), so a late tick delays a redraw
 * without shifting the time. Countdown draws the result as text, TimeBar as a bar with a label.
 */
#include "Features/Compete/RaceTimers.h"

#include "App/Compete/RoomModel.h"
#include "Features/Compete/RaceViewModels.h"

#include <QPainter>
#include <QPainterPath>

namespace features::compete {

RaceTimerWidget::RaceTimerWidget(RoomModel *room, double endMs,
                                 std::shared_ptr<foundation::Scheduler> scheduler, QWidget *parent)
    : ThemedWidget(parent), room_(room), end_(endMs), scheduler_(std::move(scheduler)) {}

void RaceTimerWidget::setEnd(double endMs) {
    if (end_ == endMs)
        return;
    end_ = endMs;
    update();
}

// Asks for no repaint; a shown timer reads the new clock at its next tick.
void RaceTimerWidget::setRoom(RoomModel *room) {
    room_ = room;
}

// The pointer turns null when the room is deleted, and a timer may be built without one; both
// cases fall back to this machine's clock.
double RaceTimerWidget::serverNow() const {
    return room_ ? room_->client().serverNow() : kqcompete::RoomClient::systemClock()();
}

void RaceTimerWidget::showEvent(QShowEvent *event) {
    ThemedWidget::showEvent(event);
    schedule();
}

void RaceTimerWidget::hideEvent(QHideEvent *event) {
    ThemedWidget::hideEvent(event);
    tick_.reset();
}

// Books a single tick whose callback books the next. The callback captures this, so the handle has
// to stay owned by the widget.
void RaceTimerWidget::schedule() {
    tick_ = scheduler_->schedule(kTickMs, [this] {
        update();
        schedule();
    });
}

Countdown::Countdown(RoomModel *room, double endMs, double big, QString prefix,
                     std::shared_ptr<foundation::Scheduler> scheduler, QWidget *parent)
    : RaceTimerWidget(room, endMs, std::move(scheduler), parent), big_(big),
      prefix_(std::move(prefix)) {}

QString Countdown::text() const {
    return countdownText(countdownSeconds(end(), serverNow()), prefix_);
}

QFont Countdown::font() const {
    QFont f = context()->sz(big_, QFont::Bold, hqxthemekit::ThemeFontDesign::rounded,
                            hqxthemekit::ThemeFontRole::body);
    f.setStyleHint(QFont::Monospace); // digits of equal width
    return f;
}

// Measured on a three-digit sample, not on the present text, so the layout stays still as the
// number falls.
QSize Countdown::sizeHint() const {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(prefix_ + QStringLiteral("000 giây")), m.height()};
}

void Countdown::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(theme().color.textColor());
    p.drawText(rect(), Qt::AlignCenter, text());
}

TimeBar::TimeBar(RoomModel *room, double endMs, double totalMs,
                 std::shared_ptr<foundation::Scheduler> scheduler, QWidget *parent)
    : RaceTimerWidget(room, endMs, std::move(scheduler), parent), total_(totalMs) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TimeBar::setTotal(double totalMs) {
    if (total_ == totalMs)
        return;
    total_ = totalMs;
    update();
}

QSize TimeBar::sizeHint() const {
    const double k = uiScale();
    const QFontMetrics m(
        context()->sz(15, QFont::DemiBold, std::nullopt, hqxthemekit::ThemeFontRole::body));
    return {int(700 * k), std::max(m.height(), int(12 * k))};
}

void TimeBar::paintEvent(QPaintEvent *) {
    const double k = uiScale();
    // Computed once per paint, so that bar, colour and label tell of the same instant.
    const TimeBarModel m = timeBar(end(), serverNow(), total_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At most 700 points, centred. At scale 1 in a widget 900 wide, the drawing starts at 100, the
    // track takes 642 and the label the last 50, with 8 between them.
    const double width = std::min<double>(this->width(), 700 * k);
    const double x0 = (this->width() - width) / 2;
    const double labelWidth = 50 * k;
    const double barWidth = std::max(0.0, width - labelWidth - 8 * k);
    const double barHeight = 8 * k;
    const QRectF track(x0, (height() - barHeight) / 2, barWidth, barHeight);
    QColor trackColor = theme().color.textSecondaryColor();
    trackColor.setAlphaF(0.2f);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColor);
    p.drawRoundedRect(track, barHeight / 2, barHeight / 2);
    p.setBrush(m.urgent ? theme().color.dangerColor() : theme().color.accentColor());
    p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(barWidth * m.fraction, barHeight)),
                      barHeight / 2, barHeight / 2);
    p.setFont(context()->sz(15, QFont::DemiBold, std::nullopt, hqxthemekit::ThemeFontRole::body));
    p.setPen(theme().color.textColor());
    p.drawText(QRectF(x0 + width - labelWidth, 0, labelWidth, height()),
               Qt::AlignRight | Qt::AlignVCenter, m.label);
}

} // namespace features::compete
