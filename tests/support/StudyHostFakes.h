// Stand-ins for the coordinator's roles and the speaker around a study session host, one small
// fake per role, and a coordinator that plays them all. The saved state is real and, like the
// application's, writes each change's difference to a real local store when one is open. Header
// only; link StudyHost.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/AppServices/ContentLookup.h"
#include "App/AppServices/Mastery.h"
#include "App/AppServices/Navigation.h"
#include "App/AppServices/Reminders.h"
#include "App/AppServices/RemoteConfig.h"
#include "App/AppServices/RoundResults.h"
#include "App/AppServices/SavedState.h"
#include "App/AppServices/Settings.h"
#include "App/AppServices/Speaker.h"
#include "KQTyping/SegmentFlow.h"
#include "Learner/LocalDB/LocalDB.h"
#include "Study/CoreBridge.h"
#include "support/ManualTimers.h"

namespace testsupport {

// Nothing sounds here: phrases, effects, clicks and stops go into one `log`, so a test can check
// their order against each other.
struct FakeSpeaker : appservices::Speaker {
    std::vector<std::string> log;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>(); // never moved on
    // Built from `timers`, so it must stay declared after that field: members are initialised in
    // the order they are declared.
    kqtyping::SpeechGate gate{timers};

    // The log line holds "-" for a missing clip, and the rate with six decimals: no clip, text
    // "hi", voice "v" and rate 1 give "phrase - hi v 1.000000".
    double phrase(const std::optional<std::string> &clip, const std::string &text,
                  const std::string &voice, double rate) override {
        log.push_back("phrase " + clip.value_or("-") + " " + text + " " + voice + " " +
                      std::to_string(rate));
        // The same value whatever the text or rate, so what a caller works out from it does not
        // vary between phrases.
        return 1.0;
    }
    void sfx(const std::string &name) override { log.push_back("sfx " + name); }
    void click() override { log.push_back("click"); }
    // The gate is asked at the moment of the call, so the log tells a stop that came while speech
    // was waiting from a plain one.
    void stopPlayerAndSynth() override {
        log.push_back(gate.isWaiting() ? "stop while waiting" : "stop");
    }
    kqtyping::SpeechGate &speechGate() override { return gate; }
};

// Notes the review passed to each call, nullopt included, and answers the same string for every
// skill.
struct FakeSettings : appservices::SettingsStore {
    std::vector<std::optional<apptypes::ReviewConfig>> reviews;
    // Made by the real bridge when the object is built; a test may assign another string, which
    // the next call returns.
    std::string overrides = study::CoreBridge::overridesJSON(false, false, false, false, false,
                                                             false, "telex", false, {}, {});
    std::string overridesJSON(apptypes::Skill,
                              const std::optional<apptypes::ReviewConfig> &review) override {
        reviews.push_back(review);
        return overrides;
    }
};

// Answers what the test put in `remote`, and nullopt until then.
struct FakeRemoteConfig : appservices::RemoteConfigService {
    std::optional<std::string> remote;
    std::optional<std::string> remoteJSON() const override { return remote; }
};

struct FakeReminders : appservices::Reminders {
    int scheduled = 0;
    void schedule(const apptypes::SaveData &) override { ++scheduled; }
};

// Keeps the state in memory and, if the test has set `database`, also sends changes there. Results
// of the store's writes are dropped, so a failed write does not show here and `state` stays
// changed.
struct FakeSavedState : appservices::SavedState {
    apptypes::SaveData state;
    bool account = false;
    std::unique_ptr<localdb::LocalDB> database;
    int updates = 0;

    const apptypes::SaveData &save() const override { return state; }
    bool hasAccount() const override { return account; }
    // A turn goes to the store alone: `state` is not touched, and without a store the turn is
    // dropped.
    void appendTurn(const apptypes::AttemptRecord &turn) override {
        if (database)
            (void)database->append(turn);
    }
    // The touch is ignored. Since this forwards to the other overload, an update counts once in
    // `updates` whichever of the two was called.
    void update(const std::function<void(apptypes::SaveData &)> &change,
                const appservices::SaveTouch &) override {
        update(change);
    }
    // Counts the call even if the change leaves the state as it was; the store, in contrast, is
    // written only on a real difference.
    void update(const std::function<void(apptypes::SaveData &)> &change) override {
        ++updates;
        if (!database) {
            change(state);
            return;
        }
        // The state before is kept only to write the difference.
        const apptypes::SaveData old = state;
        // Changes the state in place, so the copy above has to be taken first; references from
        // save() see the new values at once.
        change(state);
        if (!(state == old))
            (void)database->write(&old, state);
    }
};

// The batch fields start filled, so a call that clears them can be told from no call at all.
struct FakeNavigation : appservices::Navigation {
    apptypes::ReviewConfig review;
    std::optional<std::string> batchUnit = "U";
    std::optional<apptypes::Skill> batchSkill = apptypes::Skill::vocab;
    std::set<std::string> batchRefs = {"r"};
    int mainScreenShown = 0;

    void showMainScreen() override { ++mainScreenShown; }
    void setActiveNewBatchUnit(std::optional<std::string> u) override { batchUnit = std::move(u); }
    void setActiveNewBatchSkill(std::optional<apptypes::Skill> s) override { batchSkill = s; }
    void setActiveNewBatchRefs(std::set<std::string> r) override { batchRefs = std::move(r); }
    apptypes::ReviewConfig activeReview() const override { return review; }
};

// Records what it is told; `add` goes through the saved state it is given.
struct FakeRoundResults : appservices::RoundResults {
    // The arguments of one complete() call, held by value so they outlast the caller's objects.
    // complete() fills the fields by position, so their order must match the braces there.
    struct Completed {
        std::string unit;
        apptypes::Skill skill = apptypes::Skill::vocab;
        apptypes::Measure measure;
        std::vector<long long> series;
        std::optional<apptypes::Recall> recall;
        std::vector<masteryv2::RoundMasteryChange> roundChanges;
    };
    // Filled by position in logSelfRate(); the three numbers share a type, so a swapped order
    // would still compile.
    struct SelfRate {
        std::string ref;
        int hint, errs, rating;
    };

    // Keeps a reference, not a copy: the saved state must outlive this object.
    explicit FakeRoundResults(appservices::SavedState &saved) : saved_(saved) {}

    std::optional<appservices::Pending> pending;
    int pendingSets = 0;
    std::optional<apptypes::Attempt> lastResult;
    std::vector<Completed> completed;
    std::vector<SelfRate> selfRates;
    int refreshDoneCalls = 0;
    std::vector<double> syncs;

    // Clearing with nullopt counts too, so setting and then clearing gives 2 in `pendingSets`
    // while `pending` ends up empty.
    void setPending(std::optional<appservices::Pending> p) override {
        pending = std::move(p);
        ++pendingSets;
    }
    void complete(const std::string &unit, apptypes::Skill skill, const apptypes::Measure &measure,
                  const std::vector<long long> &series,
                  const std::optional<apptypes::Recall> &recall,
                  const std::vector<masteryv2::RoundMasteryChange> &roundChanges) override {
        completed.push_back({unit, skill, measure, series, recall, roundChanges});
    }
    // Goes through update(), so with FakeSavedState behind it an attempt also raises `updates` and
    // reaches an open store.
    void add(const apptypes::Attempt &attempt) override {
        saved_.update([&](apptypes::SaveData &s) {
            s.progress.history.push_back(attempt);
            s.dirty = true;
        });
    }
    void setLastResult(std::optional<apptypes::Attempt> a) override { lastResult = std::move(a); }
    void refreshDone() override { ++refreshDoneCalls; }
    void scheduleSync(double seconds) override { syncs.push_back(seconds); }
    void logSelfRate(const std::string &ref, int hint, int errs, int rating) override {
        selfRates.push_back({ref, hint, errs, rating});
    }

private:
    appservices::SavedState &saved_;
};

// Stages by the coordinator's rule over the saved state it is given.
struct FakeMastery : appservices::Mastery {
    explicit FakeMastery(appservices::SavedState &saved) : saved_(saved) {}

    std::vector<std::pair<std::string, int>> manualSets;

    // Without a ref the saved state is not asked. Otherwise the stage is worked out anew at each
    // call, so a manual change shows at the next one.
    masteryv2::MasteryStage masteryStage(const std::optional<std::string> &ref) override {
        return ref ? appservices::masteryStageIn(saved_.save(), *ref)
                   : masteryv2::MasteryStage::unseen;
    }
    // `manualSets` keeps the stage as asked, while the saved state gets it clamped to 1..5: a call
    // with 0 is noted as 0 and saved as 1, and 9 is saved as 5.
    void setManualMastery(const std::string &ref, int stage) override {
        manualSets.emplace_back(ref, stage);
        saved_.update(
            [&](apptypes::SaveData &s) { s.manualMastery[ref] = std::clamp(stage, 1, 5); });
    }

private:
    appservices::SavedState &saved_;
};

// Answers follow from the argument, so a test can foretell them: ref "a" gives "clip:a", and no
// ref is without a clip.
struct FakeContent : appservices::ContentLookup {
    std::optional<std::string> media(const std::string &ref) override { return "clip:" + ref; }
    std::string unitTitle(const std::string &unit) override { return "Title of " + unit; }
};

// The coordinator as a session host sees it: every role in one object, with the settings,
// remote configuration, reminders and speaker handed out as the application's are.
struct FakeCoordinator : FakeSavedState,
                         FakeNavigation,
                         FakeRoundResults,
                         FakeMastery,
                         FakeContent {
    // Both roles are given this object's own saved state, so results and mastery act on the one
    // `state`. FakeSavedState has to stay the first base, so that it is built before the others
    // take their reference.
    FakeCoordinator()
        : FakeRoundResults(static_cast<FakeSavedState &>(*this)),
          FakeMastery(static_cast<FakeSavedState &>(*this)) {}
    // The role bases hold references into this very object; in a copy they would still point at
    // the object copied from.
    FakeCoordinator(const FakeCoordinator &) = delete;
    FakeCoordinator &operator=(const FakeCoordinator &) = delete;

    FakeRemoteConfig remote;
    FakeSettings settingsStore;
    FakeReminders remindersService;
    std::shared_ptr<FakeSpeaker> speakerPtr = std::make_shared<FakeSpeaker>();

    appservices::RemoteConfigService &remoteConfig() { return remote; }
    appservices::SettingsStore &settings() { return settingsStore; }
    appservices::Reminders &reminders() { return remindersService; }
    // Shares ownership with the caller; the test reads the same speaker's log through
    // `speakerPtr`.
    std::shared_ptr<appservices::Speaker> speaker() { return speakerPtr; }
};

} // namespace testsupport
