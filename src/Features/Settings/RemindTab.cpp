/*
 * Connects the reminder settings both to the saved state and to the scheduled notifications. The
 * time and the goal use ordinary preference bindings, but the on/off box has its own handler,
 * since switching it must also schedule or remove reminders. `refresh` brings the box and the time
 * editor back in line with the saved state.
 */
#include "Features/Settings/RemindTab.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Settings/Pref.h"
#include "Features/Settings/SettingsModels.h"
#include "KQProgress/ReminderPlan.h"
#include "KQProgress/Reminders.h"
#include "Localization/Localization.h"

namespace settings {

using apptypes::Prefs;

RemindTab::RemindTab(const SettingsContext &context, QWidget *parent)
    : Form(parent), context_(context), remind_(new QCheckBox(ltr("Nhắc học mỗi ngày"))),
      time_(new QTimeEdit), goal_(new QSpinBox) {
    app::AppCoordinator &app = *context_.app;
    section();
    add(remind_);
    time_->setDisplayFormat(QStringLiteral("HH:mm"));
    // Bound before the rescheduling handler is connected further down. Qt calls slots in
    // connection order, so the new time is already stored when `schedule` reads the save.
    bindPref(time_, prefTime(app, &Prefs::remindHour, &Prefs::remindMinute));
    row(ltr("Giờ nhắc"), time_);
    // Set before the binding, whose first refresh would otherwise clamp a goal of 120 to the
    // default maximum of 99. The step of 5 governs the arrows only; 7 can still be typed.
    goal_->setRange(5, 120);
    goal_->setSingleStep(5);
    goal_->setPrefix(ltr("Mục tiêu: "));
    goal_->setSuffix(ltr(" phút/ngày"));
    // The box is placed by `buttons`, not `row`, so no label names it for a screen reader.
    goal_->setAccessibleName(ltr("Mục tiêu"));
    bindPref(goal_, pref(app, &Prefs::goalMinutes));
    buttons({goal_});
    caption(ltr("Đã đủ phút trong ngày thì hôm đó không nhắc. Thông báo có nút Học ngay và Nhắc "
                "sau 1 giờ."));
    warning_ = new designsystem::IconLabel(
        QStringLiteral("exclamationmark.triangle"),
        ltr("Không tìm thấy dịch vụ thông báo của máy nên Quenwick Grove chưa nhắc được. Hãy bật "
            "dịch vụ thông báo trong cài đặt của máy."),
        {12, QFont::Normal, hqxthemekit::ThemeFontRole::body, designsystem::Token::danger});
    // Only `setRemind` shows this again, so opening the tab with the reminder already on gives no
    // warning.
    warning_->hide();
    add(warning_);

    connect(remind_, &QCheckBox::toggled, this, &RemindTab::setRemind);
    // A new time reschedules at once (nothing happens while the reminder is off).
    connect(time_, &QTimeEdit::timeChanged, this,
            [this] { context_.app->reminders().schedule(context_.app->save()); });
    connect(&app, &app::AppCoordinator::saveChanged, this, &RemindTab::refresh);
    refresh();
}

bool RemindTab::notificationsAvailable() const {
    // The context's check takes precedence, and the coordinator's service is asked only when none
    // was supplied.
    if (context_.notificationsAvailable)
        return context_.notificationsAvailable();
    return context_.app->reminderService().available();
}

void RemindTab::setRemind(bool on) {
    if (context_.app->save().prefs.remind != on)
        context_.app->setRemind(on);
    if (!on) {
        context_.app->reminderService().remove(kqprogress::reminders::ids());
        return;
    }
    denied_ = !notificationsAvailable();
    warning_->setVisible(denied_);
    // Reads the save again after the switch was stored above, so the plan is made with the
    // reminder on.
    context_.app->reminders().schedule(context_.app->save());
}

void RemindTab::refresh() {
    const Prefs &p = context_.app->save().prefs;
    // Without this, showing a changed stored value would emit `toggled` and run `setRemind` as if
    // the learner had clicked.
    const QSignalBlocker quiet(remind_);
    remind_->setChecked(p.remind);
    time_->setEnabled(p.remind);
}

} // namespace settings
