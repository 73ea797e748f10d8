#pragma once
// What a writer keeps of the state last written to the store: enough to tell which rows a change
// alters, and no copy of the learner. Records that live in rows of their own (rounds, item
// memory, outbox events, mastery-history entries) are kept as 64-bit digests of their fields; the
// small fields of the save document are kept whole.
//
// Two records with the same digest are taken as equal, so that a change leaves its row alone
// only when the digests meet by chance (about one chance in 2^64). Two equal records always have
// the same digest.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Learner/AppTypes/SaveData.h"
#include "Learner/LocalDB/SavePatch.h"

namespace localdb {

using Digest = std::uint64_t;

Digest digestOf(const kqtyping::Stat &stat);
Digest digestOf(const apptypes::Attempt &attempt);
Digest digestOf(const apptypes::AttemptEvent &event);
Digest digestOf(const masteryv2::MasteryLogEntry &entry);

struct WrittenState {
    apptypes::SaveData document;                         // only the document fields are meaningful
    std::vector<std::pair<std::string, Digest>> history; // round id and digest, in list order
    std::deque<Digest> outbox;
    std::map<std::string, Digest> memory;
    std::map<std::string, std::vector<Digest>> masteryHistory; // newest first, as in the state

    static WrittenState of(const apptypes::SaveData &state);

    // `patch` laid over what was written, as `SavePatch::applyTo` lays it over a state.
    void lay(const SavePatch &patch);

    bool sameHistory(const std::vector<apptypes::Attempt> &history) const;
    bool sameOutbox(const std::deque<apptypes::AttemptEvent> &outbox) const;
};

} // namespace localdb
