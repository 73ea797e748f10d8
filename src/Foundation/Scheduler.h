#pragma once
// Delayed actions on the calling thread (the main thread in the application): injected wherever
// something waits, so that tests move time by hand and never sleep.

#include <functional>
#include <memory>

namespace foundation {

class Scheduler {
public:
    // Destroying the handle cancels its action when that has not run yet; the action may
    // destroy its own handle.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~Scheduler() = default;
    // Runs `action` once, `delayMs` milliseconds from now; a negative or NaN delay means as
    // soon as the event loop turns.
    [[nodiscard]] virtual std::unique_ptr<Handle> schedule(double delayMs,
                                                           std::function<void()> action) = 0;
};

// Timers on the calling thread's Qt event loop, measured on a clock that keeps counting while
// the computer sleeps.
std::shared_ptr<Scheduler> eventLoopScheduler();

} // namespace foundation
