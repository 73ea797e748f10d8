#pragma once
// A change to the saved state as the store writes it: a copy of just the parts it touched. Patches
// merge, the newer winning part by part, so that writes that wait or fail can be coalesced
// without losing a difference.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "Learner/AppTypes/SaveData.h"

namespace localdb {

struct SavePatch {
    std::optional<apptypes::SaveData> document; // only the document fields are meaningful
    std::optional<std::vector<apptypes::Attempt>> history;
    // The outbox, whole; or, without it, `outboxAdded` appended to the outbox it is laid over and
    // then `outboxDropped` events taken from the front. Events never change once queued.
    std::optional<std::deque<apptypes::AttemptEvent>> outbox;
    std::vector<apptypes::AttemptEvent> outboxAdded;
    std::size_t outboxDropped = 0;
    std::optional<std::map<std::string, kqtyping::Stat>> allMemory;
    std::map<std::string, std::optional<kqtyping::Stat>> memory; // none: the item went
    std::optional<std::map<std::string, std::vector<apptypes::MasteryLogEntry>>> allMasteryHistory;
    std::map<std::string, std::optional<std::vector<apptypes::MasteryLogEntry>>> masteryHistory;

    // Every part of `state`, copied.
    static SavePatch whole(const apptypes::SaveData &state);

    bool empty() const;
    // Lays `newer` over this patch.
    void merge(SavePatch &&newer);
    // Lays this patch over `state`.
    void applyTo(apptypes::SaveData &state) &&;
    // The patch taken apart: the document, the history, the outbox change, the whole memory,
    // each memory entry, the whole mastery history and each item's mastery history, each alone
    // and in that order. Merged again in order they give the patch.
    std::vector<SavePatch> split() &&;
    // The parts the patch holds, as JSON (numbers that are not finite become null).
    nlohmann::ordered_json json() const;
    // The patch `json` gave. Throws (nlohmann::json::exception, apptypes::SaveDecodeError) on
    // anything else.
    static SavePatch fromJson(const nlohmann::json &j);
};

// The fields of the saved state that the save document holds: all but the attempt history, the
// item memory, the outbox and the mastery history, which live in tables of their own.
template <class S> auto documentFields(S &s) {
    return std::tie(s.onboarded, s.deviceID, s.progress.nickname, s.progress.startLevel,
                    s.progress.baselineCpm, s.progress.keyConfusions, s.prefs, s.lastSync, s.dirty,
                    s.manualMastery);
}

// Lays `dropped` and `added` over `outbox` as a patch does.
void applyOutboxChange(std::deque<apptypes::AttemptEvent> &outbox,
                       std::vector<apptypes::AttemptEvent> added, std::size_t dropped);

} // namespace localdb
