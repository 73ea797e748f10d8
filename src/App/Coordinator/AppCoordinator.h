#pragma once
// The application's one central store: navigation, the learner's saved state and the one path
// that changes it, the content readers, catalogs and known items, and the opening of lessons
// (with the download of a missing pack). Main thread only; owned by a std::shared_ptr.
//
// `update` changes the state and notifies at once; the store write happens on the writer's
// thread (SaveWriter), so a key press never waits on the disk. Each change reaches the disk
// within a moment; `flush` waits for it.

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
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
#include "App/Coordinator/AuthPage.h"
#include "App/Coordinator/Navigation.h"
#include "App/Coordinator/PackCache.h"
#include "App/Coordinator/PatchMaker.h"
#include "App/Coordinator/RemoteStudyConfig.h"
#include "App/Coordinator/SelfRateLog.h"
#include "App/Coordinator/SyncState.h"
#include "App/Queries/DayStats.h"
#include "App/Queries/Review.h"
#include "App/Queries/UnitChoice.h"
#include "Foundation/Clock.h"
#include "Foundation/Result.h"
#include "Foundation/Scheduler.h"
#include "KQContent/Catalog.h"
#include "KQContent/ContentStore.h"
#include "KQContent/LessonPack.h"
#include "KQContent/PackStore.h"
#include "KQContent/SampleDataset.h"
#include "KQProgress/AccountAPI.h"
#include "KQProgress/FunnelTracker.h"
#include "KQProgress/Reminders.h"
#include "KQProgress/TokenStore.h"
#include "KQTyping/Lesson.h"
#include "KQTyping/StudyFlowConfig.h"
#include "Learner/AppTypes/AttemptRecord.h"
#include "Learner/AppTypes/LessonLookup.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/LocalDB/WrittenState.h"

class QNetworkAccessManager;
class QSettings;
class QThread;

namespace localdb {
class LocalDB;
}

namespace kqcontent {
class CatalogClient;
}
namespace kqcompete {
class RoomAPI;
}
namespace features::compete {
class RoomModel;
}

namespace platform {
class SecretStore;
}

namespace studyhost {
class StudyHost;
}

namespace app {

class SaveWriter;
struct SideFiles;

// Turns of an earlier run that could not be brought back into the store.
struct LostTurns {
    std::size_t turns = 0; // how many; 0: only that something of that run was lost (uncounted)
    std::string keptIn;    // the folder where what did not read is kept; empty: nothing is kept

    bool operator==(const LostTurns &) const = default;
};

// Why the learner's progress is not being saved.
struct SaveProblem {
    enum class Kind {
        unreadable,      // the store's file does not read: nothing is saved this run
        newer,           // a newer version of the program wrote it: nothing is saved this run
        readOnlyAtStart, // its folder or the file cannot be written: nothing is saved this run
        diskFull,        // writes wait for free space on the disk
        writeFailed,     // writes fail for another reason and are tried again
        busy,            // another program holds the store: writes wait for it
        // the disk refused the store at start and its state could not be read: nothing is saved
        // this run, and the file is left as it is
        diskAtStart,
    };
    Kind kind = Kind::unreadable;
    std::string path; // the store's file

    bool operator==(const SaveProblem &) const = default;
};

// The stored account session: the bearer token and the user.
using AccountSession = kqprogress::TokenStore::Saved;

class AppCoordinator final : public QObject,
                             public appservices::SavedState,
                             public appservices::Navigation,
                             public appservices::RoundResults,
                             public appservices::Mastery,
                             public appservices::ContentLookup,
                             public apptypes::LessonLookup,
                             public std::enable_shared_from_this<AppCoordinator> {
    Q_OBJECT
    struct Private {};

public:
    struct Options {
        std::optional<QString> dir;   // data folder; none: the default folder
        std::optional<QString> packs; // shipped packs folder; none: the built-in one
        std::optional<kqcontent::SymmetricKey> packKey; // none: no downloaded content
        std::optional<AccountSession> account;          // taken as stored; none: the token store's
        // The session's store; none: sessions last for the run only.
        std::optional<kqprogress::TokenStore> tokens;
        std::optional<kqprogress::AccountAPI> api;        // none: one on "accountServiceURL"
        std::shared_ptr<foundation::Scheduler> scheduler; // none: the event loop's
        QSettings *defaults = nullptr;            // the user defaults; none: the application's own
        QNetworkAccessManager *network = nullptr; // none: one of the coordinator's own
        std::function<double()> clock;            // ms since 1970; none: the system clock
        int storeBusyTimeoutMs = 3000;
        int writeRetryMs = 1000;
        // Where what the store never took is kept at the end of a run, in this order; none: the
        // runtime folder, the cache folder and the config folder. Read at the next start. The
        // first of them is taken as the session's (removed at logout, as the runtime folder).
        std::optional<QStringList> sideFolders;
        // Room for the side file is kept from the start in the last of them (the config
        // folder's), on the disk that outlives the session (`SaveWriter::Options::roomFolder`).
        bool keepRoom = false;
        std::size_t roomBytes = std::size_t(4) << 20;
        // A sync pass makes its copy to send on the main thread in stretches of about this long,
        // at least one piece of records each, the event loop turning between them.
        double syncCopySliceMs = 1.5;
        // The pack key and the stored session come after the start, through `loadSecrets`, so
        // that nothing waits on the desktop's keyring (which may ask for a password first).
        bool secretsLater = false;
        // The saved state is read on a thread of its own and comes in after `create` returns
        // (`loaded`); until then the state is blank and a change waits for it.
        bool loadLater = false;
        // With `loadLater`: the store is read, and the state taken in, only once `takeLoaded` is
        // called, or at once when something needs the state. The program calls it after its
        // window's first paint: the read and the views of the state would hold the window back,
        // the more so on a machine of few cores.
        bool holdLoaded = false;
        // The sound device opens when the program calls the speaker's warmUp (after its first
        // paint), not on the first turn of the event loop.
        bool warmUpLater = false;
    };

    static std::shared_ptr<AppCoordinator> create(Options options);
    AppCoordinator(Private, Options options);
    ~AppCoordinator() override;

    // ---- Saved state
    // The learner's saved state is in (at once without `loadLater`).
    bool loaded() const { return loaded_; }
    // Waits for the store's read and takes the state in.
    void waitUntilLoaded();
    // Ends `holdLoaded`: the store is read and the state taken in as soon as it is read.
    void takeLoaded();
    const apptypes::SaveData &save() const override { return save_; }
    void update(const std::function<void(apptypes::SaveData &)> &change) override;
    // The same, told which parts the change may alter: only those are copied and written.
    void update(const std::function<void(apptypes::SaveData &)> &change,
                const SaveTouch &touched) override;
    void appendTurn(const apptypes::AttemptRecord &turn) override;
    // Writes everything changed so far and waits for it; false when the store is not in use or
    // the write failed (its changes wait for the next try).
    bool flush();
    // Writes what waits once more, ends the writer and keeps what the store still refuses in a
    // side file for the next start (its path; empty when nothing was left). Nothing is saved
    // after it.
    std::string closeStore();
    // Writes fail now and what they held waits; and how many engine turns wait with it.
    bool saveFailing() const;
    std::size_t unsavedTurns() const;
    // A finished round is being written before its result shows.
    bool savingRound() const { return savingRound_; }
    // The store could not be used: the learner's progress is not saved in this run.
    bool storeFailed() const { return storeFailed_; }
    const std::string &storeMessage() const { return storeMessage_; }
    // Why progress is not being saved now (the store failed at start, or writes fail and wait);
    // none while it is. Cleared as soon as a write succeeds again.
    const std::optional<SaveProblem> &saveProblem() const { return saveProblem_; }
    // The saved settings did not read at start: settings and onboarding began afresh (the
    // history and the item memory are kept). Cleared when the learner dismisses the notice.
    bool stateReset() const { return stateReset_; }
    void dismissStateReset();
    // Turns of earlier runs that could not be brought back (a side file that did not read, a
    // batch that no folder took); shown until the learner dismisses it. Reports add up; a report
    // of 0 (turns that cannot be counted) leaves the sum uncounted.
    const std::optional<LostTurns> &lostTurns() const { return lostTurns_; }
    void reportLostTurns(std::size_t turns, const std::string &keptIn = {});
    void dismissLostTurns();
    // What earlier runs kept in side files was read and taken in (they are read after the
    // store, on a thread of their own; nothing waits for them).
    bool sideFilesRead() const { return sideFilesRead_; }

    // ---- Observed navigation state
    const Screen &screen() const { return screen_; }
    void setScreen(Screen screen);
    const Pane &section() const { return section_; }
    void setSection(Pane pane);
    const std::optional<std::string> &loadingUnit() const { return loadingUnit_; }
    const std::optional<std::string> &lastLoadError() const { return lastLoadError_; }
    const std::optional<std::string> &lockedUnit() const { return lockedUnit_; }
    void setLockedUnit(std::optional<std::string> unit);
    // The keyboard shortcut sheet is shown; its close button clears it.
    bool showShortcuts() const { return showShortcuts_; }
    void setShowShortcuts(bool shown);
    // The lesson step editor is shown, opening on the kind `lessonConfigSkill` (a skill's raw
    // value or "review"); whoever opens it sets the kind first. Its close clears the flag.
    bool showLessonConfig() const { return showLessonConfig_; }
    void setShowLessonConfig(bool shown);
    const std::string &lessonConfigSkill() const { return lessonConfigSkill_; }
    void setLessonConfigSkill(std::string key);
    // The hint levels editor is shown; its close clears it.
    bool showHintLevels() const { return showHintLevels_; }
    void setShowHintLevels(bool shown);
    // The feedback sheet is shown over the main window; closing it clears the flag.
    bool showFeedback() const { return showFeedback_; }
    void setShowFeedback(bool shown);
    // The survey (its identifier) whose sheet is asked for over the main window; closing the
    // sheet clears it.
    const std::optional<std::string> &surveyRequest() const { return surveyRequest_; }
    void setSurveyRequest(std::optional<std::string> id);
    const std::optional<appservices::Pending> &pending() const { return pending_; }
    const std::optional<apptypes::Attempt> &lastResult() const { return lastResult_; }
    const std::set<std::string> &doneSet() const { return doneSet_; }
    const std::optional<AccountSession> &account() const { return account_; }
    const std::optional<std::string> &activeNewBatchUnit() const { return batchUnit_; }
    const std::optional<apptypes::Skill> &activeNewBatchSkill() const { return batchSkill_; }
    const std::set<std::string> &activeNewBatchRefs() const { return batchRefs_; }
    void setActiveReview(apptypes::ReviewConfig review);
    long long reviewSessionID() const { return reviewSessionID_; }
    const std::optional<std::string> &singleReviewRef() const { return singleReviewRef_; }
    void setSingleReviewRef(std::optional<std::string> ref);

    // ---- Content
    const std::map<std::string, kqcontent::LessonPack::Item> &items() const { return items_; }
    const std::map<std::string, std::string> &itemLevels() const { return itemLevels_; }
    const std::set<std::string> &absorbedLessons() const { return absorbedLessons_; }
    const std::optional<kqcontent::SampleDatasetV2> &sample() const { return sample_; }
    const std::optional<kqcontent::Catalog> &catalog() const { return catalog_; }
    const std::map<apptypes::Skill, kqcontent::Catalog> &skillCatalogs() const {
        return skillCatalogs_;
    }
    const std::map<std::string, std::vector<kqcontent::BilingualExercise>> &
    promptBilingual() const {
        return promptBilingual_;
    }
    const std::optional<kqcontent::PackStore> &downloads() const { return downloads_; }
    const std::vector<kqcontent::ContentReader> &readers() const { return readers_; }
    const kqtyping::StudyFlowConfig &studyFlow() const { return studyFlow_; }
    const kqprogress::FunnelTracker &funnel() const { return *funnel_; }
    const QString &dataDir() const { return dataDir_; }
    // The coordinator's clock: milliseconds since 1970.
    double nowMs() const { return now(); }

    // The lesson of a unit (or the review): the sample unit, else the pack holding it; with
    // `applyNewBatchFilter`, narrowed to the current batch of new items of that unit.
    std::optional<kqtyping::Lesson> lesson(const std::string &unitID,
                                           std::optional<apptypes::Skill> skill = {},
                                           std::optional<apptypes::ReviewFocus> focus = {},
                                           std::optional<int> limit = {},
                                           bool applyNewBatchFilter = false);
    std::optional<std::vector<kqcontent::BilingualExercise>>
    bilingualExercises(const std::string &unitID, apptypes::Skill skill, bool applyNewBatchFilter);
    // Opens a unit or the review under the login rule, fetching a missing pack first.
    void open(const std::string &unitID, apptypes::Skill skill, bool keepNewBatch = false);
    // Refreshes the downloaded store and fetches the packs and media of the next five minutes.
    // `done` runs when everything finished (for tests and the launch task).
    void refreshPacks(std::shared_ptr<kqcontent::CatalogClient> client = nullptr,
                      std::function<void()> done = {});
    std::vector<std::string> upcomingUnits(double seconds) const;
    std::vector<std::string> upcomingLessons(double seconds) const;
    std::optional<kqcontent::Catalog::Position> unitInfo(const std::string &unitID) const;
    std::string unitTitle(const std::string &unitID) override;
    std::optional<std::string> media(const std::string &itemRef) override;
    // The image name of an item, or none.
    std::optional<std::string> image(const std::optional<std::string> &itemRef) const;
    void absorb(const std::string &lessonID);
    void absorbMissing(const std::vector<std::string> &refs);
    std::vector<std::string> lessons(std::string_view itemRef) const override;

    // Reads the pack key (from the service `packService`; none: no pack store this run) and the
    // stored session without waiting on `secrets`; each takes effect when it comes. `secrets`
    // must outlive the coordinator.
    void loadSecrets(platform::SecretStore *secrets, const std::optional<QString> &packService);
    // The pack key came, or none: the run goes on without downloaded content. Content that
    // waited for it is read again; a unit that waited opens.
    void setPackKey(std::optional<kqcontent::SymmetricKey> key);
    // The keyring has not answered yet: downloaded content waits for it.
    bool waitingForKeyring() const { return packKeyPending_; }

    // ---- Roles the session host and the screens use
    bool hasAccount() const override { return account_.has_value(); }
    apptypes::ReviewConfig activeReview() const override { return activeReview_; }
    appservices::RemoteConfigService &remoteConfig();
    // The remote configuration's own service: the shell follows its update gate.
    kqprogress::RemoteConfigService &remoteConfigService();
    appservices::SettingsStore &settings();
    appservices::Reminders &reminders();
    // The reminders' own service: the shell hears "learn" on it, the settings remove requests.
    kqprogress::Reminders &reminderService();
    std::shared_ptr<appservices::Speaker> speaker() { return speaker_; }
    void setPending(std::optional<appservices::Pending> pending) override;
    void setActiveNewBatchUnit(std::optional<std::string> unit) override;
    void setActiveNewBatchSkill(std::optional<apptypes::Skill> skill) override;
    void setActiveNewBatchRefs(std::set<std::string> refs) override;
    void setLastResult(std::optional<apptypes::Attempt> attempt) override;
    void showMainScreen() override { setScreen(Screen::main()); }
    masteryv2::MasteryStage masteryStage(const std::optional<std::string> &itemRef) override;
    void logSelfRate(const std::string &ref, int hint, int errs, int rating) override;
    void setManualMastery(const std::string &itemRef, int stage) override;
    void complete(const std::string &unit, apptypes::Skill skill, const apptypes::Measure &measure,
                  const std::vector<long long> &series,
                  const std::optional<apptypes::Recall> &recall,
                  const std::vector<masteryv2::RoundMasteryChange> &roundChanges) override;
    void add(const apptypes::Attempt &attempt) override;
    // A speaking unit ends: the attempt (done, or left with `done` false) joins the history as
    // the last result, with no typing figures of an earlier round; the result screen shows a
    // finished unit, the main screen a left one.
    void finishSpeaking(const std::string &unit, int acc, int wpm, int seconds, bool done);
    void refreshDone() override;

    // ---- Account and synchronisation (AppCoordinatorAccount.cpp)
    const SyncState &syncState() const { return syncState_; }
    bool showAuth() const { return showAuth_; }
    void setShowAuth(bool shown);
    // The page the sign-in presentation opens on; set it before `showAuth`.
    AuthPage authPage() const { return authPage_; }
    void setAuthPage(AuthPage page);
    // The delete-account sheet is asked for; its close clears it.
    bool showDeleteAccount() const { return showDeleteAccount_; }
    void setShowDeleteAccount(bool shown);
    // A one-line account outcome ("Đã đăng xuất.", ...) the account panel shows.
    const std::optional<std::string> &accountNote() const { return accountNote_; }
    void setAccountNote(std::optional<std::string> note);
    // The account service's client.
    kqprogress::AccountAPI &api();
    // The session the keyring holds, while it is not in: nothing held (or a sign-in or sign-out
    // decided), being asked for, or not opened this time (its unlock dismissed, refused or
    // failed, or it timed out). A session not opened is asked for again at the next start.
    enum class StoredSession { settled, asking, notOpened };
    StoredSession storedSession() const { return storedSession_; }
    // Asks the keyring again for a session it did not open.
    void openStoredSession();
    // No Secret Service: a sign-in lasts until quitting; the account screens say so once.
    bool sessionMemoryOnly() const;
    // Asks the session bus (never the Secret Service) whether a Secret Service is there; without
    // one, sessionMemoryOnly() holds from now on.
    void findSecretService();
    static std::string memoryOnlyNotice();
    void signIn(const kqprogress::AuthResult &result);
    // A pass after `seconds`, replacing (and cancelling) the pending one; nothing for a guest.
    void scheduleSync(double seconds) override;
    // One pass at once; the future finishes with it, the outcome is in `syncState`.
    QFuture<void> sync();
    QFuture<void> signOut(bool everywhere);
    QFuture<foundation::Result<void>> deleteAccount(const QString &password);
    void completeAccountDeletion();
    void resetLocal();
    void setNickname(const std::string &text);

    // ---- Opening and completing a round
    // A new round of the unit: the unit's bilingual exercises for writing, reading, listening and
    // prompt (when it has some), else its lesson. Null when there is no lesson or the engine
    // refuses it (both logged). The caller owns the host; the coordinator keeps it weakly as
    // `study`. The round's time runs on `clock` (none: the coordinator's) and its delays on
    // `scheduler` (none: the event loop's).
    std::shared_ptr<studyhost::StudyHost>
    openStudy(const std::string &unitID, apptypes::Skill skill, foundation::Clock clock = {},
              std::shared_ptr<foundation::Scheduler> scheduler = {});
    std::shared_ptr<studyhost::StudyHost> study() const { return study_.lock(); }
    // The start sheet's choices (a negative hint turns adaptive hints on), then opens the unit.
    void begin(const StartRequest &request, int hint, const std::string &voice, bool sayShow);
    const std::optional<StartRequest> &startRequest() const { return startRequest_; }
    void setStartRequest(std::optional<StartRequest> request);
    SelfRateSummary selfRateSummary() const;
    const std::vector<long long> &lastSeries() const { return lastSeries_; }
    const std::optional<apptypes::Recall> &lastRecall() const { return lastRecall_; }
    const std::vector<masteryv2::RoundMasteryChange> &lastRoundChanges() const {
        return lastRoundChanges_;
    }

    // ---- Choosing what to study and moving between screens
    // Opens a batch of the unit's new items: the preferred unit when it has some left and may be
    // opened, else the proposed one; the skill's page when there is nothing new.
    void openLearnNew(apptypes::Skill skill, const std::optional<std::string> &preferredUnit);
    // Follows a text route ("stats", "review:reading", "vocab:L12-u3"); unknown ones only show the
    // main screen.
    void go(std::string_view route);
    // Asks the learner to confirm a review: of the given skill (or the first with due items, or
    // with reviewable items), with the given focus (or the one the skill's summary suggests).
    void askReview(std::optional<apptypes::Skill> skill,
                   std::optional<apptypes::ReviewFocus> focus);
    // The due review, else the next vocabulary unit.
    void startNext();
    // A mode below 0 turns adaptive hints on; otherwise stores the skill's difficulty (at most 5).
    void setDifficultyMode(int mode, apptypes::Skill skill);
    // Sends a hint level (0..3) to the running typing lesson; nothing without one.
    void setHint(int level);
    // A review of exactly that item; nothing for an item without a reviewable skill.
    void openSingleReview(const std::string &itemRef);
    // Marks the saved state onboarded with `level` as the start level and records it; then opens
    // the next unit to learn (with `startFirstLesson`) or the main screen.
    void finishOnboarding(const std::string &level, bool startFirstLesson);
    const std::optional<ReviewRequest> &reviewRequest() const { return reviewRequest_; }
    void setReviewRequest(std::optional<ReviewRequest> request);
    StatsTab statsTab() const { return statsTab_; }
    void setStatsTab(StatsTab tab);
    // The interface scale in force (1.0 = 100 %), kept current by the main window. Notifies
    // unless the new value is numerically equal to the old one (a NaN always notifies).
    double effectiveScale() const { return effectiveScale_; }
    void setEffectiveScale(double scale);
    // The word garden's stage filter (1..5), shared with the home page; none shows every stage.
    // Kept for the run only.
    std::optional<int> gardenFilterMastery() const { return gardenFilterMastery_; }
    void setGardenFilterMastery(std::optional<int> stage);
    apptypes::Skill lastLearnNewSkill() const { return lastLearnNewSkill_; }

    // ---- Hint levels, step tables and preference changes (each through update)
    masteryv2::HintLevelConfig hintConfig(int level) const;
    void updateHintLevelConfig(const masteryv2::HintLevelConfig &config);
    void resetHintLevels();
    std::vector<masteryv2::LessonStepRow> stepTable(std::string_view skillKey) const;
    masteryv2::LessonStepRow stepRow(apptypes::Skill skill, int mastery) const;
    void saveStepTable(const std::vector<masteryv2::LessonStepRow> &rows,
                       std::string_view skillKey);
    void resetStepTable(std::string_view skillKey);
    std::vector<kqcontent::WordGloss> wordGlosses(const kqtyping::Seg &seg) const;
    void resetQuickTypingSettings();
    void setStartLevel(const std::string &level); // marks the state dirty
    void resetDisplay();
    void resetBaseline(); // marks the state dirty
    void setRemind(bool on);
    void toggleSayShow();
    void toggleKeyboard();
    void setMenuBar(bool shown);

    // Milliseconds since 1970 on the coordinator's clock.
    double now() const;

    // ---- Review, mastery, unit and statistics queries (free functions in Queries, read anew
    // at each call from the saved state, the items and the catalogs)
    using LearnNewTarget = appqueries::LearnNewTarget;
    appqueries::StudyData studyData() const;
    std::optional<apptypes::Skill> skillOf(std::string_view itemRef) const;
    std::optional<double> dueAt(const std::string &itemRef) const;
    static bool isGrowing(const kqtyping::Stat &stat) { return appqueries::isGrowing(stat); }
    std::vector<std::string> reviewRefs(apptypes::Skill skill, apptypes::ReviewFocus focus,
                                        double nowMs) const;
    std::vector<appqueries::SkillCount> dueBySkill() const;
    appqueries::ReviewSummary reviewSummary(apptypes::Skill skill) const;
    std::vector<std::string> dueRefs() const;
    std::optional<masteryv2::Date> nextReview(const std::optional<std::vector<std::string>> &refs,
                                              std::optional<apptypes::Skill> skill) const;
    std::vector<std::pair<kqcontent::LessonPack::Item, kqtyping::Stat>>
    hardest(std::optional<apptypes::Skill> skill) const;
    appqueries::MemoryHealth memoryHealth(std::optional<apptypes::Skill> skill) const;
    std::vector<std::pair<std::string, std::int64_t>> topConfusions() const;
    std::map<int, int> masteryCounts(std::optional<apptypes::Skill> skill) const;
    std::optional<std::string> sampleUnitID(apptypes::Skill skill) const;
    std::vector<std::string> unitRefs(const std::string &unitID, apptypes::Skill skill);
    std::optional<kqcontent::Catalog::Position> next(apptypes::Skill skill) const;
    std::optional<LearnNewTarget> nextLearnNewTarget(apptypes::Skill skill);
    appqueries::UnitProgress unitProgress(const std::string &unitID, apptypes::Skill skill);
    std::vector<std::string> unseenRefs(const std::string &unitID, apptypes::Skill skill);
    // The stored difficulty (0..5) of a skill; 5 when none is stored.
    int hint(apptypes::Skill skill) const { return save_.prefs.hint(skill); }
    std::optional<apptypes::Attempt> best(const std::string &unitID, apptypes::Skill skill) const;
    std::string displayName() const;
    static std::string dayKey(masteryv2::Date date) { return appqueries::localDayKey(date); }
    std::map<std::string, apptypes::DayStat> days(std::optional<apptypes::Skill> skill) const;
    double todayMinutes() const;
    int streak() const;
    std::optional<apptypes::Attempt> previous(const std::string &unitID,
                                              apptypes::Skill skill) const;
    std::string shareText(const apptypes::Attempt &attempt);
    std::vector<apptypes::StatRow> lessonStats(apptypes::Skill skill) const;
    std::vector<apptypes::StatRow> skillStats() const;

    // ---- Rooms (Coordinator+Rooms.cpp)
    // The room service on the "roomsURL" setting.
    kqcompete::RoomAPI roomAPI();
    // The current room the learner plays in; null when none.
    features::compete::RoomModel *room() const;
    // A new, connecting model of the room, owned by `parent`; `room` and `screen` stay as they
    // are. A projector gets a fresh "view-" id, a player the device id.
    features::compete::RoomModel *joinRoom(const QString &code, const QString &password,
                                           bool projector, QObject *parent);
    // Closes the current room, joins `code` as a player and shows the race screen.
    void enterRoom(const QString &code, const QString &password);
    // Creates a room on the unit's first 30 chunks and enters it; the new code. Fails with
    // status 401 "unauthorized" (kqprogress::APIError) before any request when signed out, and
    // with the service's kqcompete::RoomAPIError otherwise.
    QFuture<QString> createRoom(const QString &title, const QString &password,
                                const std::string &unit);
    // Closes the current room and shows the compete pane.
    void leaveRoom();

signals:
    void roomChanged();
    void saveChanged();
    void screenChanged();
    void sectionChanged();
    void loadingUnitChanged();
    void lastLoadErrorChanged();
    void lockedUnitChanged();
    void showShortcutsChanged();
    void showLessonConfigChanged();
    void lessonConfigSkillChanged();
    void showHintLevelsChanged();
    void showFeedbackChanged();
    void surveyRequestChanged();
    void pendingChanged();
    void lastResultChanged();
    void doneSetChanged();
    void activeNewBatchChanged();
    void activeReviewChanged();
    void reviewSessionIDChanged();
    void singleReviewRefChanged();
    void itemsChanged();
    void storeFailedChanged();
    void saveProblemChanged();
    void stateResetChanged();
    void lostTurnsChanged();
    void sideFilesReadChanged();
    void accountChanged();
    void syncStateChanged();
    void showAuthChanged();
    void authPageChanged();
    void showDeleteAccountChanged();
    void accountNoteChanged();
    void storedSessionChanged();
    void startRequestChanged();
    void lastRoundChanged(); // lastSeries, lastRecall, lastRoundChanges
    void reviewRequestChanged();
    void statsTabChanged();
    void effectiveScaleChanged();
    void gardenFilterMasteryChanged();
    void lastLearnNewSkillChanged();
    void waitingForKeyringChanged();
    void loadedChanged();
    void savingRoundChanged();

private:
    // What the store's read gives, made on the loader's thread.
    struct StoreRead {
        std::unique_ptr<localdb::LocalDB> db;
        std::optional<apptypes::SaveData> save;
        // What the writer keeps of the state the store holds, made here off the main thread.
        std::optional<localdb::WrittenState> written;
        bool fresh = false; // no saved row: the whole state is written
        bool legacyUnreadable = false;
        bool saveUnreadable = false; // the "save" row did not read
        bool failed = false;
        SaveProblem::Kind problem = SaveProblem::Kind::unreadable; // when failed
        std::string message;
        int diskCode = 0; // the disk refused the store, whose state was read: open it later
        std::set<std::string> batches; // side batches the store took
    };
    static StoreRead readStore(const std::string &storePath, const std::string &legacyPath,
                               int busyMs);
    void readSideFiles(std::set<std::string> applied);
    void takeSideFiles();
    void roundWritten(std::function<void()> show);
    void start(Options &options);
    void startLoader();
    void finishLoading();
    void absorbKnown();
    void setUpContent(const Options &options);
    void readContent();
    void readStoredAccount();
    void takeStoredAccount(const kqprogress::TokenStore::Loaded &stored);
    void setStoredSession(StoredSession state);
    void putItem(const kqcontent::LessonPack::Item &item, const QString &level);
    void setLoadingUnit(std::optional<std::string> unit);
    void setLastLoadError(std::optional<std::string> message);
    void switchTo(const std::string &unitID, apptypes::Skill skill);
    void startReview(apptypes::Skill skill);
    bool mayOpen(const std::string &unitID) const;
    void submit(const SaveTouch &touched);
    void followWriter();
    void setSaveProblem(std::optional<SaveProblem> problem);
    std::shared_ptr<kqcontent::CatalogClient> makeClient();
    QNetworkAccessManager *network();
    struct AccountSide;
    struct SyncPass;
    void startAccount(Options &options);
    void setAccount(std::optional<AccountSession> account);
    void followHeldName();
    void setSyncState(SyncState state);
    void runPass(std::shared_ptr<SyncPass> pass);
    struct SentCopy;
    void copyForPass(std::shared_ptr<SyncPass> pass, std::shared_ptr<SentCopy> sent);
    void exchange(std::shared_ptr<SyncPass> pass, std::shared_ptr<SentCopy> sent);
    void storePushed(std::shared_ptr<SyncPass> pass, std::shared_ptr<SentCopy> sent,
                     std::shared_ptr<apptypes::Progress> pushed);
    void sendOutbox(std::shared_ptr<SyncPass> pass);
    void endPass(const std::shared_ptr<SyncPass> &pass, const foundation::Error *error);
    bool passHolds(const SyncPass &pass) const;
    bool endIfVoid(const std::shared_ptr<SyncPass> &pass);
    void newSaveEra();

    QString dataDir_;
    QSettings *defaults_ = nullptr;
    std::unique_ptr<QSettings> ownDefaults_;
    QNetworkAccessManager *network_ = nullptr;
    std::function<double()> clock_;

    apptypes::SaveData save_;
    std::unique_ptr<StoreRead> storeRead_;
    std::unique_ptr<QThread> loader_;
    bool loaded_ = false;
    bool holdLoaded_ = false;    // `holdLoaded` until `takeLoaded`
    bool loaderStarted_ = false; // the store's read has begun
    bool loaderDone_ = false;    // the store's read has ended
    bool contentReady_ = false;
    bool screenChosen_ = false;
    bool testHost_ = false;
    bool dirGiven_ = false;
    int writeRetryMs_ = 1000;
    int storeBusyTimeoutMs_ = 3000;
    std::vector<std::string> sideFolders_;
    std::string sessionFolder_; // the one of them the session's end removes
    std::string roomFolder_;
    std::size_t roomBytes_ = 0;
    bool savingRound_ = false;
    std::unique_ptr<SaveWriter> writer_;
    PatchMaker patches_;
    bool storeFailed_ = false;
    std::string storeMessage_;
    std::optional<SaveProblem> saveProblem_;
    bool stateReset_ = false;
    std::optional<LostTurns> lostTurns_;
    std::unique_ptr<QThread> sideReader_;
    std::shared_ptr<std::atomic<bool>> sideStop_;
    std::shared_ptr<SideFiles> sideFiles_; // what `sideReader_` read
    bool sideFilesRead_ = false;

    Screen screen_ = Screen::welcome();
    Pane section_;
    std::optional<std::string> loadingUnit_;
    std::optional<std::string> lastLoadError_;
    std::optional<std::string> lockedUnit_;
    bool showShortcuts_ = false;
    bool showLessonConfig_ = false;
    std::string lessonConfigSkill_ = "vocab";
    bool showHintLevels_ = false;
    bool showFeedback_ = false;
    std::optional<std::string> surveyRequest_;
    std::optional<appservices::Pending> pending_;
    std::optional<apptypes::Attempt> lastResult_;
    std::set<std::string> doneSet_;
    std::optional<AccountSession> account_;
    SyncState syncState_;
    bool showAuth_ = false;
    AuthPage authPage_ = AuthPage::signIn;
    bool showDeleteAccount_ = false;
    std::optional<std::string> accountNote_;
    std::uint64_t progressEdits_ = 0; // counts updates that may change the progress
    // A deletion, a sign-out, another account or a wipe starts a new one: a pass's answer lands
    // only in the era it started in.
    std::uint64_t saveEra_ = 0;
    std::shared_ptr<AccountSide> accountSide_;
    apptypes::ReviewConfig activeReview_{apptypes::Skill::vocab, apptypes::ReviewFocus::due, 20,
                                         -1};
    long long reviewSessionID_ = 0;
    std::optional<std::string> batchUnit_;
    std::optional<apptypes::Skill> batchSkill_;
    std::set<std::string> batchRefs_;
    std::optional<std::string> singleReviewRef_;

    std::optional<kqcontent::SampleDatasetV2> sample_;
    std::optional<kqcontent::Catalog> catalog_;
    std::map<apptypes::Skill, kqcontent::Catalog> skillCatalogs_;
    std::map<std::string, std::vector<kqcontent::BilingualExercise>> promptBilingual_;
    std::optional<kqcontent::PackStore> downloads_;
    QString packsFolder_;
    bool packKeyPending_ = false;
    bool accountPending_ = false;
    StoredSession storedSession_ = StoredSession::settled;
    bool accountDecided_ = false; // a sign-in or sign-out came before the stored session
    struct WaitingOpen {
        std::string unit;
        apptypes::Skill skill;
    };
    std::optional<WaitingOpen> waitingOpen_; // a unit that waits for the pack key
    struct WaitingRefresh {
        std::shared_ptr<kqcontent::CatalogClient> client;
        std::function<void()> done;
    };
    std::optional<WaitingRefresh> waitingRefresh_;
    std::vector<kqcontent::ContentReader> readers_;
    std::optional<kqcontent::ContentStore> store_;
    std::map<std::string, kqcontent::LessonPack::Item> items_;
    std::map<std::string, std::string> itemLevels_;
    std::set<std::string> absorbedLessons_;
    // Decoded packs and each unit's item references, dropped when the content or items change.
    PackCache packCache_;
    std::map<std::pair<std::string, apptypes::Skill>, std::vector<std::string>> unitRefsCache_;
    kqtyping::StudyFlowConfig studyFlow_;
    std::unique_ptr<kqprogress::FunnelTracker> funnel_;

    std::shared_ptr<appservices::Speaker> speaker_;
    std::unique_ptr<RemoteStudyConfig> remoteConfig_;
    std::unique_ptr<appservices::SettingsStore> settings_;
    std::unique_ptr<appservices::Reminders> reminders_;
    QString selfRateFile_;
    mutable SelfRateTally selfRateTally_;
    std::weak_ptr<studyhost::StudyHost> study_;
    std::optional<ReviewRequest> reviewRequest_;
    StatsTab statsTab_ = StatsTab::overview;
    double effectiveScale_ = 1.0;
    std::optional<int> gardenFilterMastery_;
    apptypes::Skill lastLearnNewSkill_ = apptypes::Skill::vocab;
    std::optional<StartRequest> startRequest_;
    std::vector<long long> lastSeries_;
    std::optional<apptypes::Recall> lastRecall_;
    std::vector<masteryv2::RoundMasteryChange> lastRoundChanges_;
    QPointer<features::compete::RoomModel> room_;
};

} // namespace app
