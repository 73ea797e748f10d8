#pragma once
// Which parts of the saved state a change touched, and the copy of just those parts that
// travels to the store's writer. Patches merge, the newer winning part by part, so that writes
// that wait or fail can be coalesced without losing a difference.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppServices/SaveTouch.h"
#include "AppTypes/SaveData.h"

namespace app {

using appservices::SaveTouch;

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
