/*
 * Copies the touched parts of a state into a patch, folds later patches into earlier ones and
 * writes the result onto a state. The map parts follow one rule throughout: a whole map replaces
 * everything, then single keys set or erase entries. Merging patches in the order they were made
 * and applying the result once therefore ends in the same state as applying them one by one.
 */
#include "Coordinator/SavePatch.h"

namespace app {

using apptypes::SaveData;

namespace {

// The fields of the save document that are not lists of their own.
template <class S> auto smallFields(S &s) {
    // The tuple holds references, so assigning one to another copies field by field between two
    // states. A field not listed here, nor carried by another part of the patch, is never written
    // by applyTo.
    return std::tie(s.onboarded, s.deviceID, s.progress.nickname, s.progress.startLevel,
                    s.progress.baselineCpm, s.progress.keyConfusions, s.prefs, s.lastSync, s.dirty,
                    s.manualMastery);
}

template <class Map, class Part>
void copyEntries(const Map &from, const std::set<std::string> &keys, Part &into) {
    for (const auto &key : keys) {
        const auto it = from.find(key);
        into[key] = it == from.end() ? std::nullopt : std::optional(it->second);
    }
}

// An empty optional erases the key; erasing one that is not there does nothing.
template <class Map, class Part> void layEntries(const Part &part, Map &into) {
    for (const auto &[key, value] : part) {
        if (value)
            into[key] = *value;
        else
            into.erase(key);
    }
}

// Entries of `newer` replace those of `older`; a whole map replaces every entry.
template <class All, class Part>
void mergeEntries(std::optional<All> &all, Part &part, std::optional<All> &&newerAll,
                  Part &&newerPart) {
    if (newerAll) {
        all = std::move(newerAll);
        // These single entries are older than the whole map that just arrived, and applyTo would
        // lay them over it if they stayed.
        part.clear();
    }
    for (auto &[key, value] : newerPart) {
        // Entries go straight into a pending whole map: {a: 1, b: 2} with a erased and c set to 3
        // becomes {b: 2, c: 3}.
        if (all) {
            if (value)
                (*all)[key] = std::move(*value);
            else
                all->erase(key);
        } else {
            // Without a whole map a removal must stay as an empty optional, since the target state
            // may still hold the key.
            part[key] = std::move(value);
        }
    }
}

} // namespace

SavePatch SavePatch::of(const SaveData &state, const SaveTouch &touched) {
    SavePatch p;
    if (touched.document) {
        p.document.emplace();
        smallFields(*p.document) = smallFields(state);
    }
    if (touched.history)
        p.history = state.progress.history;
    if (touched.outbox)
        p.outbox = state.outbox;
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

// Tests presence, not content: a history that is present but has no attempts, or a single removed
// key, still counts as a change.
bool SavePatch::empty() const {
    return !document && !history && !outbox && !allMemory && memory.empty() && !allMasteryHistory &&
           masteryHistory.empty();
}

// Document, history and outbox are each replaced whole; a part the newer patch lacks keeps its
// older value.
void SavePatch::merge(SavePatch &&newer) {
    if (newer.document)
        document = std::move(newer.document);
    if (newer.history)
        history = std::move(newer.history);
    if (newer.outbox)
        outbox = std::move(newer.outbox);
    mergeEntries(allMemory, memory, std::move(newer.allMemory), std::move(newer.memory));
    mergeEntries(allMasteryHistory, masteryHistory, std::move(newer.allMasteryHistory),
                 std::move(newer.masteryHistory));
}

void SavePatch::applyTo(SaveData &state) const {
    if (document)
        smallFields(state) = smallFields(*document);
    if (history)
        state.progress.history = *history;
    if (outbox)
        state.outbox = *outbox;
    if (allMemory)
        state.progress.memory = *allMemory;
    // Single entries go on after the whole map, which would otherwise overwrite them.
    layEntries(memory, state.progress.memory);
    if (allMasteryHistory)
        state.masteryHistory = *allMasteryHistory;
    layEntries(masteryHistory, state.masteryHistory);
}

} // namespace app
