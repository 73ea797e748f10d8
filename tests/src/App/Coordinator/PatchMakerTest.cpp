/*
 * Checks that patches made from successive outbox states, merged in groups and applied to an older
 * copy, rebuild the same outbox. Each case fills the outbox to its limit, runs its steps on the
 * live state and asks one maker for a patch after each step. The maker is reset to the written
 * copy first, so its first patch is a difference from what that copy holds.
 */
#include "App/Coordinator/PatchMaker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using apptypes::AttemptEvent;
using apptypes::SaveData;

namespace {

AttemptEvent event(const std::string &id) {
    return {id, "apple", 1, 0, false, 1700000000000, std::nullopt};
}

std::vector<std::string> ids(const std::deque<AttemptEvent> &outbox) {
    std::vector<std::string> out;
    for (const auto &e : outbox)
        out.push_back(e.id);
    return out;
}

// The outbox changes step by step; the patches, coalesced as a waiting writer does, and laid over
// the state written, give the outbox of the last step, and a turn's patch carries only its event.
TEST(PatchMaker, OutboxChangesTravelAsTheirDifference) {
    using Step = std::function<void(std::deque<AttemptEvent> &)>;
    int made = 0;
    // The deque moves into a temporary SaveData and back so that the append goes through
    // appendToOutbox, as the size check at the end needs.
    const Step append = [&made](auto &o) {
        SaveData s;
        s.outbox = std::move(o);
        s.appendToOutbox({event("new-" + std::to_string(made++))});
        o = std::move(s.outbox);
    };
    const Step sent = [](auto &o) { o.erase(o.begin(), o.begin() + 2); };
    const Step cleared = [](auto &o) { o.clear(); };
    const Step middle = [](auto &o) { o.erase(o.begin() + 1); };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::size_t coalesce; // patches merged before each write
    };
    const std::vector<Case> cases = {
        {"turns on a full outbox", {append, append, append}, 1},
        {"turns coalesced", {append, append, append, append}, 3},
        {"sent, then turns", {sent, append, append}, 2},
        {"cleared, then a turn", {cleared, append}, 2},
        {"a turn after a change in the middle", {middle, append, append}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SaveData state;
        for (int i = 0; i < int(SaveData::kOutboxLimit); ++i)
            state.outbox.push_back(event("e" + std::to_string(i)));
        SaveData written = state;
        app::PatchMaker maker;
        maker.reset(written);
        localdb::SavePatch waiting;
        std::size_t merged = 0;
        for (const auto &step : c.steps) {
            step(state.outbox);
            localdb::SavePatch patch = maker.make(state, {.outbox = true});
            // Each lambda has its own type, so equal target types mark this step as an append. A
            // patch that carries the whole outbox is exempt from the one-event check.
            if (step.target_type() == append.target_type() && !patch.outbox) {
                EXPECT_EQ(patch.outboxAdded.size(), 1u);
            }
            waiting.merge(std::move(patch));
            if (++merged == c.coalesce) {
                std::move(waiting).applyTo(written);
                waiting = {};
                merged = 0;
            }
        }
        // Applies what is left when the steps do not divide evenly: four turns with three per
        // write leave one patch here.
        std::move(waiting).applyTo(written);
        EXPECT_EQ(ids(written.outbox), ids(state.outbox));
        EXPECT_LE(state.outbox.size(), SaveData::kOutboxLimit);
    }
}

} // namespace
