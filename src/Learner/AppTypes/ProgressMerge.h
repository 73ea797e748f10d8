#pragma once

// Progress records for synchronisation: the trimmed copy sent to the server and the merge of the
// local and the server copy. Pure functions.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Learner/AppTypes/LessonLookup.h"
#include "Learner/AppTypes/SaveData.h"

namespace apptypes {

inline constexpr std::size_t kHistoryLimit = 2000;
inline constexpr std::size_t kConfusionLimit = 40;

// The `limit` most frequent key confusions (all of them when there are no more than `limit`).
// Among equal counts, which pairs survive at the cut is not defined.
std::map<std::string, std::int64_t>
compactConfusions(const std::map<std::string, std::int64_t> &confusions, std::size_t limit);

// A trimmed copy: an item's sightings are cut to the newest 1 when `lookup` knows a lesson for it,
// else to the newest 3; the history to its last 2000 rounds; key confusions to the 40 most
// frequent. Everything else is copied.
// When `trimmed` is given, it receives one flag per item record in key order: true when the
// copy lost sightings.
Progress compacted(const Progress &progress, const LessonLookup &lookup,
                   std::vector<bool> *trimmed = nullptr);

// The same copy made a piece at a time, for a caller that gives way between pieces. The history,
// names, speed and confusions are copied at the start; each `step` then copies the next records
// in key order, from the progress as it is at that step, starting after the last one copied.
class Compaction {
public:
    explicit Compaction(const Progress &progress);

    // Copies up to `count` more records of `progress`; true once none is left.
    bool step(const Progress &progress, const LessonLookup &lookup, std::size_t count);

    Progress copy;
    std::vector<bool> trimmed;    // per record copied: it lost sightings
    bool historyTrimmed = false;  // the history lost rounds

private:
    std::optional<std::string> last_; // the last record copied
};

// `first` (local) and `second` (server) united: rounds by id (the first side's wins whole), the
// latest 2000 by time; each item's record taken whole from the side seen last (ties: more
// sightings, then the first side); nickname and start level from the first side when present;
// the baseline speed averaged unless one side is unmeasured; key confusions by the larger count.
Progress merge(const Progress &first, const Progress &second);
// The same, taking what it keeps of `second` by moving it.
Progress merge(const Progress &first, Progress &&second);

} // namespace apptypes
