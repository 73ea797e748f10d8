#pragma once
// The "Nhắc học" tab: the daily reminder on or off, its time and the daily goal. Switching the
// reminder on checks for the desktop's notification service (there is no permission to ask
// for): without one the tab warns, the reminder stays on and is scheduled all the same.
// Switching it off drops every pending reminder, the postponed one too.

#include "Features/Settings/Form.h"
#include "Features/Settings/SettingsContext.h"

class QCheckBox;
class QSpinBox;
class QTimeEdit;

namespace designsystem {
class IconLabel;
}

namespace settings {

class RemindTab : public Form {
    Q_OBJECT

public:
    explicit RemindTab(const SettingsContext &context, QWidget *parent = nullptr);

    QCheckBox *remindToggle() const { return remind_; }
    QTimeEdit *time() const { return time_; }
    QSpinBox *goal() const { return goal_; }
    // The warning that no notification service was found; shown only after switching on.
    QWidget *warning() const { return warning_; }

private:
    void setRemind(bool on);
    void refresh();
    bool notificationsAvailable() const;

    SettingsContext context_;
    QCheckBox *remind_;
    QTimeEdit *time_;
    QSpinBox *goal_;
    QWidget *warning_;
    bool denied_ = false;
};

} // namespace settings
