#pragma once
// The scheduler of every test: time moves and timers fire only when the test says so.

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Foundation/Scheduler.h"

namespace testsupport {

struct ManualTimers final : foundation::Scheduler {
    struct Task {
        double dueMs = 0;
        std::function<void()> action;
        std::shared_ptr<bool> live; // false once the handle is gone
    };
    // What has not run yet, in the order it was scheduled: the delay in ms and the task. A
    // cancelled task stays here until it would have run.
    std::vector<std::pair<double, Task>> queue;
    double nowMs = 0;

    std::unique_ptr<Handle> schedule(double delayMs, std::function<void()> action) override {
        auto live = std::make_shared<bool>(true);
        queue.emplace_back(delayMs, Task{nowMs + delayMs, std::move(action), live});
        return std::make_unique<TaskHandle>(std::move(live));
    }
    // For a fixture that holds the timers by value and outlives what uses them.
    std::shared_ptr<foundation::Scheduler> scheduler() { return {std::shared_ptr<void>(), this}; }

    // Runs what is queued now, whatever its delay; what those actions schedule waits for the
    // next call.
    void fireAll() {
        auto q = std::move(queue);
        queue.clear();
        for (auto &[ms, task] : q)
            run(task);
    }
    // Moves the time on and runs what fell due, in the order it was scheduled.
    void advance(double ms) {
        nowMs += ms;
        std::vector<Task> due;
        std::erase_if(queue, [&](auto &entry) {
            if (entry.second.dueMs > nowMs)
                return false;
            due.push_back(std::move(entry.second));
            return true;
        });
        for (Task &task : due)
            run(task);
    }
    // Timers neither run nor cancelled.
    int live() const {
        return static_cast<int>(std::count_if(queue.begin(), queue.end(),
                                              [](const auto &e) { return *e.second.live; }));
    }

private:
    class TaskHandle final : public Handle {
    public:
        explicit TaskHandle(std::shared_ptr<bool> live) : live_(std::move(live)) {}
        ~TaskHandle() override { *live_ = false; }

    private:
        std::shared_ptr<bool> live_;
    };

    static void run(Task &task) {
        if (!*task.live)
            return;
        *task.live = false; // ran: the handle no longer cancels anything
        task.action();
    }
};

} // namespace testsupport
