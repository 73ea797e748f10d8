#pragma once
// What a lesson round needs of the application's coordinator and of its services: the saved
// state and the single path that changes it, the close warning, the new-item batch, navigation
// and the operations that record results. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppTypes/Measure.h"
#include "AppTypes/SaveData.h"
#include "AppTypes/Skill.h"
#include "MasteryV2/MasteryLog.h"
#include "MasteryV2/MasteryStage.h"

class QDateTime;

namespace localdb {
class LocalDB;
}

namespace studyhost {

class AppCoordinator;
class Speaker;

// The learner overrides document of one session.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string overridesJSON(apptypes::Skill skill,
                                      const std::optional<apptypes::ReviewConfig> &review) = 0;
};

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    // The validated remote study configuration, or none.
    virtual std::optional<std::string> remoteJSON() const = 0;
};

class Reminders {
public:
    virtual ~Reminders() = default;
    // Replaces the pending daily reminders.
    virtual void schedule(AppCoordinator &app) = 0;
};

// The unfinished round that the window-close and quit confirmations warn about; `save` stores it.
// Running `save` clears the coordinator's pending record, so run a copy of it.
struct Pending {
    std::string title;
    long long done = 0;  // chunks already typed
    long long total = 0; // chunks in the round
    std::function<void()> save;
};

class AppCoordinator {
public:
    virtual ~AppCoordinator() = default;

    // ---- State and services
    virtual const apptypes::SaveData &save() const = 0;
    // An account session is stored (signed in).
    virtual bool hasAccount() const = 0;
    virtual apptypes::ReviewConfig activeReview() const = 0;
    virtual RemoteConfigService &remoteConfig() = 0;
    virtual SettingsStore &settings() = 0;
    virtual Reminders &reminders() = 0;
    virtual std::shared_ptr<Speaker> speaker() = 0;
    // The local store; null when it failed to open.
    virtual localdb::LocalDB *db() = 0;

    // ---- Settable state
    virtual void setPending(std::optional<Pending> pending) = 0; // always notifies
    virtual void setActiveNewBatchUnit(std::optional<std::string> unit) = 0;
    virtual void setActiveNewBatchSkill(std::optional<apptypes::Skill> skill) = 0;
    virtual void setActiveNewBatchRefs(std::set<std::string> refs) = 0;
    virtual void setLastResult(std::optional<apptypes::Attempt> attempt) = 0;
    // screen = main
    virtual void showMainScreen() = 0;

    // ---- Operations
    // Runs `change` on the saved state as one observed mutation and writes the difference to
    // the store when the state changed and the store is open.
    virtual void update(const std::function<void(apptypes::SaveData &)> &change) = 0;
    // The clip reference of an item for Speaker::phrase, or none.
    virtual std::optional<std::string> media(const std::string &itemRef) = 0;
    // From the saved memory and manual stages; unseen without a record or without a reference.
    virtual masteryv2::MasteryStage masteryStage(const std::optional<std::string> &itemRef) = 0;
    virtual void logSelfRate(const std::string &ref, int hint, int errs, int rating) = 0;
    // Sets the learner's stage of the item (clamped to 1..5), logs it in the mastery history
    // and updates the last round's change list.
    virtual void setManualMastery(const std::string &itemRef, int stage) = 0;
    virtual void complete(const std::string &unit, apptypes::Skill skill,
                          const apptypes::Measure &measure, const std::vector<long long> &series,
                          const std::optional<apptypes::Recall> &recall,
                          const std::vector<masteryv2::RoundMasteryChange> &roundChanges) = 0;
    // Appends to the history and marks the state dirty, through update.
    virtual void add(const apptypes::Attempt &attempt) = 0;
    virtual void refreshDone() = 0;
    virtual void scheduleSync(double seconds) = 0;
    virtual std::string unitTitle(const std::string &unitID) = 0;

    // "yyyy-MM-dd" of the date in the current time zone.
    static std::string dayKey(const QDateTime &date);
};

// An item's stage in a saved state by the coordinator's rule: a stage set by hand wins over the
// memory record; unseen without either.
masteryv2::MasteryStage masteryStageIn(const apptypes::SaveData &save, const std::string &itemRef);

} // namespace studyhost
