/*
 * Runs actions after a delay on Qt's event loop, one timer per handle. A handle fixes its deadline
 * on the boot clock, and each timeout either re-arms or runs the action once. Destroying the
 * handle earlier cancels the action.
 */
#include <algorithm>
#include <cmath>
#include <ctime>

#include <QObject>
#include <QTimer>

#include "Foundation/Scheduler.h"

namespace foundation {
namespace {

// CLOCK_BOOTTIME goes on counting during suspend and ignores changes to the wall clock.
double bootMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Re-arms in steps of at most a second so that time spent asleep is caught up soon after wake.
class EventLoopScheduler final : public Scheduler {
    class TimerHandle final : public Handle {
    public:
        TimerHandle(double delayMs, std::function<void()> action)
            : deadline_(bootMs() + (std::isnan(delayMs) ? 0.0 : std::max(delayMs, 0.0))),
              action_(std::move(action)) {
            timer_->setSingleShot(true);
            timer_->setTimerType(Qt::PreciseTimer);
            // The flag is captured by value, so it can still be read after the handle is gone.
            QObject::connect(timer_, &QTimer::timeout, [this, alive = alive_] {
                if (*alive)
                    tick();
            });
            arm();
        }
        ~TimerHandle() override {
            *alive_ = false;
            timer_->stop();
            timer_->deleteLater(); // may be running its own timeout right now
        }

    private:
        void arm() {
            const double left = std::max(deadline_ - bootMs(), 0.0);
            // Rounded up, so that 0.3 ms left waits 1 ms instead of spinning at 0; 2500 ms left
            // waits 1000 first.
            timer_->start(int(std::ceil(std::min(left, 1000.0))));
        }
        void tick() {
            if (bootMs() < deadline_) {
                arm();
                return;
            }
            // Moved to a local so that the callable outlives the handle; no member may be touched
            // after the call.
            auto action = std::move(action_);
            action(); // may destroy this handle
        }

        QTimer *timer_ = new QTimer;
        std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
        double deadline_;
        std::function<void()> action_;
    };

public:
    std::unique_ptr<Handle> schedule(double delayMs, std::function<void()> action) override {
        return std::make_unique<TimerHandle>(delayMs, std::move(action));
    }
};

} // namespace

std::shared_ptr<Scheduler> eventLoopScheduler() {
    return std::make_shared<EventLoopScheduler>();
}

} // namespace foundation
