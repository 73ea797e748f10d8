#pragma once
// What becomes of a lesson round: the close warning while it runs, the attempt it leaves in the
// history, the last result, the self-rating log and the synchronisation that follows. Main
// thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Learner/AppTypes/Measure.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/AppTypes/Skill.h"
#include "Learner/MasteryV2/MasteryLog.h"

namespace appservices {

// The unfinished round that the window-close and quit confirmations warn about; `save` stores it.
// Running `save` clears the coordinator's pending record, so run a copy of it.
struct Pending {
    std::string title;
    long long done = 0;  // chunks already typed
    long long total = 0; // chunks in the round
    std::function<void()> save;
};

class RoundResults {
public:
    virtual ~RoundResults() = default;

    virtual void setPending(std::optional<Pending> pending) = 0; // always notifies
    // A finished round: appends it to the history, keeps it as the last result with its series,
    // recall and mastery changes, shows the result screen and schedules a synchronisation.
    virtual void complete(const std::string &unit, apptypes::Skill skill,
                          const apptypes::Measure &measure, const std::vector<long long> &series,
                          const std::optional<apptypes::Recall> &recall,
                          const std::vector<masteryv2::RoundMasteryChange> &roundChanges) = 0;
    // Appends to the history and marks the state dirty, through update.
    virtual void add(const apptypes::Attempt &attempt) = 0;
    virtual void setLastResult(std::optional<apptypes::Attempt> attempt) = 0;
    // Rebuilds the set of finished units from the history.
    virtual void refreshDone() = 0;
    // Replaces the pending synchronisation with one after `seconds`.
    virtual void scheduleSync(double seconds) = 0;
    // Appends a self-rating turn to the self-rating log.
    virtual void logSelfRate(const std::string &ref, int hint, int errs, int rating) = 0;
};

} // namespace appservices
