#pragma once
// Runs one lesson round for the coordinator: builds the engine's documents, opens the session,
// wires it to a store and an effect runner, stores every finished turn in the turn log and the
// saved state, collects mastery changes, and reports the end of the round, an early exit and a
// window close. Main thread only.
//
// The study screen owns the host; the coordinator, the runner, the callbacks and the close
// warning hold it weakly, so it goes away with the screen. The host holds the coordinator's roles
// weakly in turn. A round is closed once, by whichever of finish, exit and closeGuard comes
// first.

#include <functional>
#include <map>
#include <memory>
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
#include "App/StudyHost/SpeakerAudio.h"
#include "Foundation/Clock.h"
#include "Foundation/Result.h"
#include "Foundation/Scheduler.h"
#include "KQTyping/Lesson.h"
#include "Learner/AppTypes/Skill.h"
#include "Learner/MasteryV2/MasteryLog.h"
#include "Study/EffectRunner.h"
#include "Study/StudyStore.h"

namespace studyhost {

class StudyHost final : public study::StorageService,
                        public std::enable_shared_from_this<StudyHost> {
    struct Private {};

public:
    // The coordinator's roles that a round uses, all of one object that the host holds weakly:
    // once `owner` is gone the host stores and reports nothing.
    struct Roles {
        std::weak_ptr<const void> owner;
        appservices::SavedState *state = nullptr;
        appservices::Navigation *navigation = nullptr;
        appservices::RoundResults *results = nullptr;
        appservices::Mastery *mastery = nullptr;
        appservices::ContentLookup *content = nullptr;
        appservices::SettingsStore *settings = nullptr;
        appservices::RemoteConfigService *remoteConfig = nullptr;
        appservices::Reminders *reminders = nullptr;
        std::shared_ptr<appservices::Speaker> speaker;

        // Every role of `app`, the coordinator or a stand-in for it: it plays the state,
        // navigation, results, mastery and content roles itself and hands out its settings,
        // remote configuration, reminders and speaker. Empty when `app` is gone.
        template <class App> static Roles of(const std::weak_ptr<App> &app);
        template <class App> static Roles of(const std::shared_ptr<App> &app) {
            return of(std::weak_ptr<App>(app));
        }
    };

    // Fails with Closed when the coordinator is gone, and with Engine (the engine's CoreError as
    // the detail, when it gave one) when the engine refuses the lesson; both are logged. A remote
    // configuration or overrides that the engine refuses are logged and the built-in
    // configuration is used.
    static foundation::Result<std::shared_ptr<StudyHost>>
    create(Roles app, std::string unit, apptypes::Skill skill, const std::string &coreSkill,
           const kqtyping::Lesson &lesson, foundation::Clock clock = foundation::systemClock(),
           std::shared_ptr<foundation::Scheduler> scheduler = foundation::eventLoopScheduler());

    StudyHost(Private, Roles app, std::string unit, apptypes::Skill skill, std::string lessonKey,
              foundation::Clock clock);

    const std::string &unitID() const { return unitID_; }
    apptypes::Skill skill() const { return skill_; }
    const std::string &lessonKey() const { return lessonKey_; }
    const std::map<std::string, kqtyping::Seg> &segs() const { return segs_; }
    study::StudyStore &store() const { return *store_; }
    const std::vector<masteryv2::RoundMasteryChange> &roundChanges() const { return roundChanges_; }
    const std::vector<long long> &series() const { return series_; }
    long long recordCount() const { return recordCount_; }
    bool closed() const { return closed_; }

    // Storage service of the runner.
    void persist(const qwcore::AttemptRecord &record,
                 const std::shared_ptr<qwcore::StudySessionHandle> &session) override;
    void masteryChanged(const std::string &itemRef, qwcore::MasteryStage from,
                        qwcore::MasteryStage to, bool manual,
                        const std::optional<qwcore::AttemptRecord> &record) override;

    void finish();
    void exit();
    // Stores the half-finished round through the engine's exit; leaves the screen alone.
    void closeGuard();

private:
    void armCloseGuard();
    // Keeps the coordinator alive for the duration of a call; null when it is gone.
    std::shared_ptr<const void> lockApp() const { return app_.owner.lock(); }
    // Closes the round and keeps the coordinator alive; nothing (and still open) when it was
    // closed already or the coordinator is gone.
    std::shared_ptr<const void> closeRound();
    // Keeps one change per item in the round: the first turn's stage before, the last one's after.
    void note(const std::string &ref, int from, int to, const std::string &reason);
    // Clears the warning and the new-item batch and records a partial round of more than ten
    // seconds of active typing.
    void recordLeave();
    apptypes::Measure measure() const;

    std::string unitID_;
    apptypes::Skill skill_;
    std::string lessonKey_;
    std::map<std::string, kqtyping::Seg> segs_;
    std::shared_ptr<study::StudyStore> store_;
    std::vector<masteryv2::RoundMasteryChange> roundChanges_;
    std::vector<long long> series_;
    long long recordCount_ = 0;
    std::set<std::string> cleanRefs_;
    std::set<std::string> missedRefs_;
    std::map<std::string, long long> typingErrs_; // wrong keys of each item's typing turns
    Roles app_;
    bool closed_ = false;
    std::shared_ptr<SpeakerAudio> audioService_;
    bool guarding_ = false;
    foundation::Clock clock_;
};

template <class App> StudyHost::Roles StudyHost::Roles::of(const std::weak_ptr<App> &app) {
    Roles roles;
    const std::shared_ptr<App> a = app.lock();
    if (!a)
        return roles;
    roles.owner = a;
    roles.state = a.get();
    roles.navigation = a.get();
    roles.results = a.get();
    roles.mastery = a.get();
    roles.content = a.get();
    roles.settings = &a->settings();
    roles.remoteConfig = &a->remoteConfig();
    roles.reminders = &a->reminders();
    roles.speaker = a->speaker();
    return roles;
}

} // namespace studyhost
