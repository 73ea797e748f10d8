#pragma once
// A scheduler for the effect runner whose timers fire only when the test says so.

#include <functional>
#include <utility>
#include <vector>

#include "Study/EffectRunner.h"

namespace testsupport {

struct ManualTimers {
    std::vector<std::pair<double, std::function<void()>>> queue; // delay in ms, action

    study::Scheduler scheduler() {
        return [this](double ms, std::function<void()> a) { queue.emplace_back(ms, std::move(a)); };
    }
    // Runs what is queued now; what those actions schedule waits for the next call.
    void fireAll() {
        auto q = std::move(queue);
        queue.clear();
        for (auto &[ms, a] : q)
            a();
    }
};

} // namespace testsupport
