// Stand-ins for the coordinator and the speaker around a study session host. The coordinator
// keeps a real saved state and, like the application's, writes each change's difference to a
// real local store when one is open. Header only; link StudyHost.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KQTyping/SegmentFlow.h"
#include "LocalDB/LocalDB.h"
#include "Study/CoreBridge.h"
#include "StudyHost/AppCoordinator.h"
#include "StudyHost/Speaker.h"

namespace testsupport {

// Timers that never fire on their own.
struct IdleGateScheduler : kqtyping::SpeechGate::Scheduler {
    std::unique_ptr<Handle> schedule(double, std::function<void()>) override {
        return std::make_unique<Handle>();
    }
};

struct FakeSpeaker : studyhost::Speaker {
    std::vector<std::string> log;
    kqtyping::SpeechGate gate{std::make_shared<IdleGateScheduler>()};

    double phrase(const std::optional<std::string> &clip, const std::string &text,
                  const std::string &voice, double rate) override {
        log.push_back("phrase " + clip.value_or("-") + " " + text + " " + voice + " " +
                      std::to_string(rate));
        return 1.0;
    }
    void sfx(const std::string &name) override { log.push_back("sfx " + name); }
    void click() override { log.push_back("click"); }
    void stopPlayerAndSynth() override {
        log.push_back(gate.isWaiting() ? "stop while waiting" : "stop");
    }
    kqtyping::SpeechGate &speechGate() override { return gate; }
};

struct FakeSettings : studyhost::SettingsStore {
    std::vector<std::optional<apptypes::ReviewConfig>> reviews;
    std::string overrides = study::CoreBridge::overridesJSON(false, false, false, false, false,
                                                             false, "telex", false, {}, {});
    std::string overridesJSON(apptypes::Skill,
                              const std::optional<apptypes::ReviewConfig> &review) override {
        reviews.push_back(review);
        return overrides;
    }
};

struct FakeRemoteConfig : studyhost::RemoteConfigService {
    std::optional<std::string> remote;
    std::optional<std::string> remoteJSON() const override { return remote; }
};

struct FakeReminders : studyhost::Reminders {
    int scheduled = 0;
    void schedule(studyhost::AppCoordinator &) override { ++scheduled; }
};

struct FakeCoordinator : studyhost::AppCoordinator {
    struct Completed {
        std::string unit;
        apptypes::Skill skill = apptypes::Skill::vocab;
        apptypes::Measure measure;
        std::vector<long long> series;
        std::optional<apptypes::Recall> recall;
        std::vector<masteryv2::RoundMasteryChange> roundChanges;
    };
    struct SelfRate {
        std::string ref;
        int hint, errs, rating;
    };

    apptypes::SaveData state;
    bool account = false;
    apptypes::ReviewConfig review;
    FakeRemoteConfig remote;
    FakeSettings settingsStore;
    FakeReminders remindersService;
    std::shared_ptr<FakeSpeaker> speakerPtr = std::make_shared<FakeSpeaker>();
    std::unique_ptr<localdb::LocalDB> database;

    std::optional<studyhost::Pending> pending;
    int pendingSets = 0;
    std::optional<std::string> batchUnit = "U";
    std::optional<apptypes::Skill> batchSkill = apptypes::Skill::vocab;
    std::set<std::string> batchRefs = {"r"};
    std::optional<apptypes::Attempt> lastResult;
    int mainScreenShown = 0;
    int updates = 0;
    std::vector<Completed> completed;
    std::vector<SelfRate> selfRates;
    std::vector<std::pair<std::string, int>> manualSets;
    int refreshDoneCalls = 0;
    std::vector<double> syncs;

    const apptypes::SaveData &save() const override { return state; }
    bool hasAccount() const override { return account; }
    apptypes::ReviewConfig activeReview() const override { return review; }
    studyhost::RemoteConfigService &remoteConfig() override { return remote; }
    studyhost::SettingsStore &settings() override { return settingsStore; }
    studyhost::Reminders &reminders() override { return remindersService; }
    std::shared_ptr<studyhost::Speaker> speaker() override { return speakerPtr; }
    localdb::LocalDB *db() override { return database.get(); }

    void setPending(std::optional<studyhost::Pending> p) override {
        pending = std::move(p);
        ++pendingSets;
    }
    void setActiveNewBatchUnit(std::optional<std::string> u) override { batchUnit = std::move(u); }
    void setActiveNewBatchSkill(std::optional<apptypes::Skill> s) override { batchSkill = s; }
    void setActiveNewBatchRefs(std::set<std::string> r) override { batchRefs = std::move(r); }
    void setLastResult(std::optional<apptypes::Attempt> a) override { lastResult = std::move(a); }
    void showMainScreen() override { ++mainScreenShown; }

    void update(const std::function<void(apptypes::SaveData &)> &change) override {
        ++updates;
        if (!database) {
            change(state);
            return;
        }
        // The state before is kept only to write the difference.
        const apptypes::SaveData old = state;
        change(state);
        if (!(state == old))
            (void)database->write(&old, state);
    }
    std::optional<std::string> media(const std::string &ref) override { return "clip:" + ref; }
    masteryv2::MasteryStage masteryStage(const std::optional<std::string> &ref) override {
        return ref ? studyhost::masteryStageIn(state, *ref) : masteryv2::MasteryStage::unseen;
    }
    void logSelfRate(const std::string &ref, int hint, int errs, int rating) override {
        selfRates.push_back({ref, hint, errs, rating});
    }
    void setManualMastery(const std::string &ref, int stage) override {
        manualSets.emplace_back(ref, stage);
        update([&](apptypes::SaveData &s) { s.manualMastery[ref] = std::clamp(stage, 1, 5); });
    }
    void complete(const std::string &unit, apptypes::Skill skill, const apptypes::Measure &measure,
                  const std::vector<long long> &series,
                  const std::optional<apptypes::Recall> &recall,
                  const std::vector<masteryv2::RoundMasteryChange> &roundChanges) override {
        completed.push_back({unit, skill, measure, series, recall, roundChanges});
    }
    void add(const apptypes::Attempt &attempt) override {
        update([&](apptypes::SaveData &s) {
            s.progress.history.push_back(attempt);
            s.dirty = true;
        });
    }
    void refreshDone() override { ++refreshDoneCalls; }
    void scheduleSync(double seconds) override { syncs.push_back(seconds); }
    std::string unitTitle(const std::string &unit) override { return "Title of " + unit; }
};

} // namespace testsupport
