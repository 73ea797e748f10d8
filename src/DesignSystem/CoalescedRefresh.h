#pragma once
// A screen's refresh asked for by many signals and run once: `schedule` queues one run of the
// refresh on the next turn of the event loop, and asks made before it runs share it. The owner's
// refresh calls `cancel` first, so that a refresh run directly also stands for a queued one that
// has not run yet. Main thread only.

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <utility>

namespace designsystem {

class CoalescedRefresh {
public:
    // The queued run goes away with `owner`, which keeps this object.
    CoalescedRefresh(QObject *owner, std::function<void()> refresh)
        : owner_(owner), refresh_(std::move(refresh)) {}
    CoalescedRefresh(const CoalescedRefresh &) = delete;
    CoalescedRefresh &operator=(const CoalescedRefresh &) = delete;

    void schedule() {
        if (pending_)
            return;
        pending_ = true;
        QMetaObject::invokeMethod(
            owner_,
            [this] {
                if (!pending_)
                    return; // refreshed directly meanwhile
                pending_ = false;
                refresh_();
            },
            Qt::QueuedConnection);
    }
    void cancel() { pending_ = false; }
    bool pending() const { return pending_; }

private:
    QObject *owner_;
    std::function<void()> refresh_;
    bool pending_ = false;
};

} // namespace designsystem
