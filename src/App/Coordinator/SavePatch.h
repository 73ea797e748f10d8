#pragma once
// Which parts of the saved state a change touched, and the copy of just those parts that
// travels to the store's writer. Patches merge, the newer winning part by part, so that writes
// that wait or fail can be coalesced without losing a difference.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppTypes/SaveData.h"

namespace app {

// The parts of the saved state a change may alter. `document` is every small field: the flags,
// the device id, preferences, nickname, start level, baseline speed, key confusions, the last
// sync and the hand-set stages.
struct SaveTouch {
    bool document = false;
    bool history = false;
    bool outbox = false;
    bool allMemory = false;
    std::set<std::string> memory; // item references, when not allMemory
    bool allMasteryHistory = false;
    std::set<std::string> masteryHistory; // item references, when not allMasteryHistory

    static SaveTouch everything();
};

struct SavePatch {
    std::optional<apptypes::SaveData> document; // only the document fields are meaningful
    std::optional<std::vector<apptypes::Attempt>> history;
    std::optional<std::vector<apptypes::AttemptEvent>> outbox;
    std::optional<std::map<std::string, kqtyping::Stat>> allMemory;
    std::map<std::string, std::optional<kqtyping::Stat>> memory; // none: the item went
    std::optional<std::map<std::string, std::vector<apptypes::MasteryLogEntry>>> allMasteryHistory;
    std::map<std::string, std::optional<std::vector<apptypes::MasteryLogEntry>>> masteryHistory;

    // The touched parts of `state`, copied.
    static SavePatch of(const apptypes::SaveData &state, const SaveTouch &touched);

    bool empty() const;
    // Lays `newer` over this patch.
    void merge(SavePatch &&newer);
    // Lays this patch over `state`.
    void applyTo(apptypes::SaveData &state) const;
};

} // namespace app
