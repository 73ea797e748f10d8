/*
 * Builds the patch for one change by copying the touched parts of the state. Only the outbox needs
 * memory between calls: outboxIDs_ mirrors the queue the writer holds once every patch so far is
 * applied. Call reset with the written state before the first make, and apply the patches in the
 * order they were made, or the outbox differences will not fit.
 */
#include "App/Coordinator/PatchMaker.h"

#include <algorithm>

namespace app {

using apptypes::SaveData;
using localdb::SavePatch;

namespace {

// A key absent from the state gets an empty optional instead of being skipped, so a removal
// travels as well.
template <class Map, class Part>
void copyEntries(const Map &from, const std::set<std::string> &keys, Part &into) {
    for (const auto &key : keys) {
        const auto it = from.find(key);
        into[key] = it == from.end() ? std::nullopt : std::optional(it->second);
    }
}

} // namespace

void PatchMaker::reset(const SaveData &written) {
    outboxIDs_.clear();
    for (const auto &e : written.outbox)
        outboxIDs_.push_back(e.id);
}

// The outbox is a queue: events join at the back and leave at the front. When the known one
// continues into `outbox` that way, only the difference travels; else the whole outbox does.
void PatchMaker::outboxChange(const std::deque<apptypes::AttemptEvent> &outbox, SavePatch &patch) {
    const std::size_t known = outboxIDs_.size();
    // This stands when the outbox is empty; an unknown front event gives the same number. Nothing
    // is then kept: all known events are dropped and all present ones added.
    std::size_t dropped = known;
    if (!outbox.empty()) {
        const auto front = std::find(outboxIDs_.begin(), outboxIDs_.end(), outbox.front().id);
        dropped = static_cast<std::size_t>(front - outboxIDs_.begin());
    }
    const std::size_t kept = known - dropped;
    // Known a, b, c against b, c, d gives dropped 1 and kept 2; b and c match, so only d is added.
    // The size test comes first because std::equal would otherwise read past the end of a shorter
    // outbox.
    const bool continues =
        kept <= outbox.size() &&
        std::equal(
            outboxIDs_.begin() + std::ptrdiff_t(dropped), outboxIDs_.end(), outbox.begin(),
            [](const std::string &id, const apptypes::AttemptEvent &e) { return id == e.id; });
    if (!continues) {
        patch.outbox = outbox;
        outboxIDs_.clear();
        for (const auto &e : outbox)
            outboxIDs_.push_back(e.id);
        return;
    }
    patch.outboxDropped = dropped;
    patch.outboxAdded.assign(outbox.begin() + std::ptrdiff_t(kept), outbox.end());
    // The mirror takes the same drop and additions as the patch, ready for the next difference.
    outboxIDs_.erase(outboxIDs_.begin(), outboxIDs_.begin() + std::ptrdiff_t(dropped));
    for (const auto &e : patch.outboxAdded)
        outboxIDs_.push_back(e.id);
}

SavePatch PatchMaker::make(const SaveData &state, const SaveTouch &touched) {
    SavePatch p;
    if (touched.document) {
        p.document.emplace();
        localdb::documentFields(*p.document) = localdb::documentFields(state);
    }
    if (touched.history)
        p.history = state.progress.history;
    if (touched.outbox)
        outboxChange(state.outbox, p);
    // The whole map already holds the single entries, so the touched keys are ignored when it is
    // copied.
    if (touched.allMemory)
        p.allMemory = state.progress.memory;
    else
        copyEntries(state.progress.memory, touched.memory, p.memory);
    if (touched.allMasteryHistory)
        p.allMasteryHistory = state.masteryHistory;
    else
        copyEntries(state.masteryHistory, touched.masteryHistory, p.masteryHistory);
    return p;
}

} // namespace app
