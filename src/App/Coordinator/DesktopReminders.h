// The coordinator's daily reminders on the desktop's notifications: the reminder preferences
// from the saved state, and today's minutes, the streak and the due items from the coordinator,
// read when reminders are scheduled and again when "later" asks for a reminder in an hour.
#pragma once

#include "App/AppServices/Reminders.h"
#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "KQProgress/Reminders.h"
#include "Platform/Notifications/NotificationCenter.h"

#include <memory>

namespace app {

class AppCoordinator;

class DesktopReminders final : public appservices::Reminders {
public:
    DesktopReminders(const AppCoordinator &app,
                     std::unique_ptr<platformnotify::NotificationCenter> center,
                     foundation::Clock clock, std::shared_ptr<foundation::Scheduler> scheduler);

    void schedule(const apptypes::SaveData &save) override;

    // Where the shell hears "learn" (`learnRequested`) and the settings remove the requests.
    kqprogress::Reminders &service() { return service_; }

private:
    kqprogress::ReminderFacts facts() const;

    const AppCoordinator &app_;
    std::unique_ptr<platformnotify::NotificationCenter> center_;
    kqprogress::Reminders service_;
};

kqprogress::ReminderPrefs reminderPrefs(const apptypes::Prefs &prefs);

} // namespace app
