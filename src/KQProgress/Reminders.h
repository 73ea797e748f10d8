// The daily study reminders on Linux: the planned requests are kept by the running program and
// posted to the desktop's notification centre when their time comes (so reminders fire only
// while the program runs). A timer waits for the earliest request and a check every minute
// catches up after the computer slept or its clock moved. The "later" action asks again in an
// hour; a click on a reminder or its "learn" action emits `learnRequested`, on which the shell
// raises the main window and starts the next study. Main thread only.
#pragma once

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "KQProgress/ReminderPlan.h"
#include "Platform/Notifications/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kqprogress {

class Reminders : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kCategory = "remind";
    static constexpr double kWallCheckMs = 60 * 1000;

    // What the reminders say at the time of asking: the preferences and the facts.
    using Source = std::function<std::pair<ReminderPrefs, ReminderFacts>()>;

    // `center` must outlive the reminders. `zone` is the learner's time zone.
    Reminders(platformnotify::NotificationCenter *center, foundation::Clock clock,
              std::shared_ptr<foundation::Scheduler> scheduler,
              QTimeZone zone = QTimeZone::systemTimeZone(), QObject *parent = nullptr);
    ~Reminders() override;

    // Where the "later" reminder takes its texts; without one it repeats the last schedule's.
    void setSource(Source source) { source_ = std::move(source); }

    // Replaces every pending reminder ("remind-later" too) by the plan; with reminders off it
    // changes nothing (switching them off removes `reminders::ids()` through `remove`).
    void schedule(const ReminderPrefs &prefs, const ReminderFacts &facts);
    // Drops the pending requests with these ids and withdraws their shown notifications.
    void remove(const QStringList &ids);

    const std::vector<ReminderRequest> &pending() const { return pending_; }
    // Whether a notification server is there to show them.
    bool available() const;

signals:
    void learnRequested();

private:
    QDateTime now() const;
    void add(ReminderRequest request);
    void arm();
    void postDue();
    void onActivated(const QString &id, const QString &action);

    QPointer<platformnotify::NotificationCenter> center_;
    foundation::Clock clock_;
    std::shared_ptr<foundation::Scheduler> scheduler_;
    QTimeZone zone_;
    Source source_;
    ReminderPrefs lastPrefs_;
    ReminderFacts lastFacts_;
    std::vector<ReminderRequest> pending_; // earliest first
    std::unique_ptr<foundation::Scheduler::Handle> next_;
    std::unique_ptr<foundation::Scheduler::Handle> wallCheck_;
};

} // namespace kqprogress
