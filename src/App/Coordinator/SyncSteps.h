#pragma once
// The changes a synchronisation pass makes to the saved state, as plain functions over it: taking
// the pushed progress, taking the answer to one batch of events, and the small account edits
// (nickname, local reset). Each gives the parts of the state it may have altered, so that the
// store writes only those.

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "App/AppServices/SaveTouch.h"
#include "App/AppServices/SavedState.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/LocalDB/SavePatch.h"

namespace app::sync {

using appservices::SaveTouch;

inline constexpr std::size_t kEventBatch = 500;
inline constexpr std::size_t kNicknameLimit = 40;

// The item records that differ between two memories (added, removed or changed). The walk stops
// once more than `limit` are found, so a result larger than `limit` means "more than that".
std::set<std::string> changedItems(const std::map<std::string, kqtyping::Stat> &before,
                                   const std::map<std::string, kqtyping::Stat> &after,
                                   std::size_t limit = std::numeric_limits<std::size_t>::max());

// Stores the progress a pass pushed, through `state.update`. When the saved progress changed
// while the pass was out (`changedMeanwhile`), the pushed copy is merged into the saved one, so
// that nothing saved meanwhile is lost, and the state stays dirty for the next pass. Otherwise it
// replaces the saved progress and the state is clean. `lastSync` becomes `now` either way.
void storePushed(appservices::SavedState &state, apptypes::Progress pushed, bool changedMeanwhile,
                 apptypes::Date now);

// What taking a pushed progress in place of the saved one changes, found off the main thread:
// the items whose record differs and copies of those records (and of the history, when it
// differs) for the store. The pushed progress itself is moved in by `takePushed`.
struct PushedChange {
    std::vector<std::string> items; // in key order
    std::vector<std::string> added; // items the saved memory lacks, in key order
    bool history = false;
    // The pushed memory holds every saved record, so that it can replace the saved one whole:
    // where they differ it is the pushed record that is wanted, and elsewhere they are equal.
    bool whole = false;
    localdb::SavePatch patch; // the changed records and history, copied for the store
};

// `local` is the compacted copy the pass sent and `trimmed` its flags from the compaction (one
// per item record in key order: the copy lost sightings); `historyTrimmed`: the compaction cut
// the history. The saved records the copy was made from differ from `pushed` exactly where the
// copy does or where the compaction cut them.
PushedChange pushedChange(const apptypes::Progress &local, const std::vector<bool> &trimmed,
                          bool historyTrimmed, const apptypes::Progress &pushed);

// Lays `pushed` over `save` as `storePushed` does when nothing changed meanwhile, moving only what
// `change` names (the whole memory when it can); `pushed` is left holding the values they
// replaced (free it anywhere). Gives the references of the items that are new to the memory.
std::vector<std::string> takePushed(apptypes::SaveData &save, apptypes::Progress &pushed,
                                    const PushedChange &change, apptypes::Date now);

// The server's record for an item laid over the local one: the local one stays when it has seen
// more; a server record without a target hint keeps the local scheduling fields.
kqtyping::Stat takeServerRecord(const kqtyping::Stat *local, const kqtyping::Stat &server);

// The answer to one batch: the sent events leave the outbox by id (those queued meanwhile stay,
// in order) and the server's records are laid over the memory.
void takeEventsAnswer(apptypes::SaveData &save, const std::set<std::string> &sent,
                      const std::map<std::string, kqtyping::Stat> &stats);

// The first `kEventBatch` events of the outbox.
std::vector<apptypes::AttemptEvent> nextBatch(const std::deque<apptypes::AttemptEvent> &outbox);

// Spaces and tabs trimmed from both ends, then the first 40 characters (user-perceived); none
// when nothing is left.
std::optional<std::string> nickname(std::string_view text);

// A fresh learner record that keeps `prefs`.
apptypes::SaveData freshRecord(const apptypes::Prefs &prefs);

} // namespace app::sync
