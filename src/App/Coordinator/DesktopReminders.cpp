/*
 * Joins the reminder service to the coordinator's data. An explicit schedule takes the preferences
 * from the state it is handed, while the source callback reads the coordinator's own save each
 * time it runs; both take the facts from the coordinator.
 */
#include "App/Coordinator/DesktopReminders.h"

#include "App/Coordinator/AppCoordinator.h"

namespace app {

kqprogress::ReminderPrefs reminderPrefs(const apptypes::Prefs &prefs) {
    return {prefs.remind, prefs.remindHour, prefs.remindMinute, prefs.goalMinutes};
}

// center_ is declared before service_, so the raw pointer is already valid here and the center is
// destroyed after the service.
DesktopReminders::DesktopReminders(const AppCoordinator &app,
                                   std::unique_ptr<platformnotify::NotificationCenter> center,
                                   foundation::Clock clock,
                                   std::shared_ptr<foundation::Scheduler> scheduler)
    : app_(app), center_(std::move(center)),
      service_(center_.get(), std::move(clock), std::move(scheduler)) {
    service_.setSource([this] { return std::pair{reminderPrefs(app_.save().prefs), facts()}; });
}

void DesktopReminders::schedule(const apptypes::SaveData &save) {
    service_.schedule(reminderPrefs(save.prefs), facts());
}

kqprogress::ReminderFacts DesktopReminders::facts() const {
    return {app_.todayMinutes(), app_.streak(), int(app_.dueRefs().size())};
}

} // namespace app
