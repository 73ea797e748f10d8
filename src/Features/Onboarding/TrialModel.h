#pragma once
// The try-out screen's state: the session's store (made when the screen is first shown), the
// minute counted from the first typed key, and the end of the try-out, which hands the live
// speed and accuracy to the placement screen. The minute is measured on a monotonic clock, so a
// change of the computer's time never makes it longer or shorter. Main thread only.

#include <QObject>

#include <memory>
#include <optional>
#include <string>

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Study/StudyStore.h"

namespace app {
class AppCoordinator;
}

namespace onboarding {

// Seconds left of the minute `elapsedMs` after the first key: 60 less the whole seconds that
// passed (truncated), never below 0.
int remainingSeconds(double elapsedMs);
// "1:00" at the start, "0:05" five seconds before the end.
std::string countdownText(int remaining);

class TrialModel : public QObject {
    Q_OBJECT

public:
    static constexpr int kSeconds = 60;
    static constexpr double kRoundMs = 250;

    struct Options {
        foundation::Clock monotonic; // ms on a clock no time change moves; none: steady clock
        std::shared_ptr<foundation::Scheduler> scheduler; // the rounds; none: the event loop's
        // Where the session's times start, ms since 1970; none: the system clock.
        foundation::Clock clock;
    };

    explicit TrialModel(std::shared_ptr<app::AppCoordinator> app, Options options = {});
    ~TrialModel() override;

    // The screen is on show: makes the store when there is none yet, and starts the rounds that
    // follow the minute every 0.25 s.
    void show();
    // The screen went away: the rounds stop.
    void hide();
    // One round: notices the first key, counts the minute down and ends the try-out when the
    // minute is over or the session finished.
    void tick();
    // The "Esc" button: back to the welcome screen; nothing is stored.
    void leave();

    // None until shown, or when the engine refused the session.
    study::StudyStore *store() const { return store_.get(); }
    int remaining() const { return remaining_; }
    bool started() const { return startedAt_.has_value(); }
    bool ended() const { return ended_; }
    bool running() const { return round_ != nullptr; }
    // The live speed; none until the engine has typing time enough to measure one, or without a
    // store.
    std::optional<int> wpm() const;

signals:
    // The store was made.
    void storeChanged();
    // The countdown or the live speed changed.
    void changed();

private:
    void scheduleRound();
    void end();

    std::shared_ptr<app::AppCoordinator> app_;
    foundation::Clock monotonic_;
    std::shared_ptr<foundation::Scheduler> scheduler_;
    foundation::Clock clock_;
    std::shared_ptr<study::StudyStore> store_;
    std::unique_ptr<foundation::Scheduler::Handle> round_;
    std::optional<double> startedAt_; // on the monotonic clock
    int remaining_ = kSeconds;
    bool ended_ = false;
};

} // namespace onboarding
