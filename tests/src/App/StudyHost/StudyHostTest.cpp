/*
 * Runs a StudyHost on a sample typing lesson with a temporary SQLite file, hand-fired timers and a
 * fake coordinator, and checks what turns, exits and round ends leave behind. Keys go into the
 * host's store, the engine turns them into records, and the host passes these on to the turn log,
 * the saved state and the coordinator. Tests either type through the engine or hand ready-made
 * records straight to persist. The fixture's clock stands still until a test or key() moves it, so
 * times can be compared exactly. open() must come before any helper that uses the store.
 */
#include "App/StudyHost/StudyHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "KQContent/SampleDataset.h"
#include "Learner/MasteryV2/MasteryReasonFormatter.h"
#include "QWCore/Handles.h"
#include "support/ManualTimers.h"
#include "support/StudyHostFakes.h"

using apptypes::Skill;
using qwcore::AttemptRecord;
using qwcore::ShortcutCmd;
using qwcore::StepKind;
using studyhost::StudyHost;
using testsupport::FakeCoordinator;

namespace {

// Loaded once and shared by the tests, so one that needs another shape has to copy it first. A
// dataset or unit that cannot be loaded gives an empty lesson here, which SetUp then reports as a
// failure. Without QW_SOURCE_DIR the data is looked for under the current directory.
const kqtyping::Lesson &sampleLesson() {
    static const kqtyping::Lesson lesson = [] {
        const char *root = std::getenv("QW_SOURCE_DIR");
        auto data = kqcontent::SampleDatasetV2::load(std::filesystem::path(root ? root : ".") /
                                                     "resources" / "sample-data");
        return data ? data->lesson("U03-v-u1").value_or(kqtyping::Lesson{}) : kqtyping::Lesson{};
    }();
    return lesson;
}

// Rows are filled by position, so the fields must stay in the order of the columns in turnLog's
// SELECT.
struct TurnLogRow {
    std::string itemRef;
    std::string step;
    double atMs = 0;
    int hint = 0;
    int errs = 0;
    std::string device;
};

// Reads the table through its own read-only connection, so it shows what has reached the file and
// not what the host holds in memory. Rows come in id order. A failed open or a failed prepare
// gives an empty list.
std::vector<TurnLogRow> turnLog(const std::string &path) {
    std::vector<TurnLogRow> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, so it is closed on this path too;
        // closing a null handle does nothing.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT item_ref, step, at_ms, hint, errs, device FROM attempt_record "
                       "ORDER BY id",
                       -1, &st, nullptr);
    // The text pointers are valid only until the next step or finalize, so they are copied into
    // the row's strings at once.
    while (st && sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({reinterpret_cast<const char *>(sqlite3_column_text(st, 0)),
                        reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                        sqlite3_column_double(st, 2), sqlite3_column_int(st, 3),
                        sqlite3_column_int(st, 4),
                        reinterpret_cast<const char *>(sqlite3_column_text(st, 5))});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Member order matters, since destruction runs backwards. The host goes first, while the clock it
// reads through this fixture and the timers still exist, and the directory goes last, after the
// coordinator that owns the database file in it.
struct HostFixture : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<FakeCoordinator> app = std::make_shared<FakeCoordinator>();
    testsupport::ManualTimers timers;
    double now = 1'700'000'000'000.0;
    std::shared_ptr<StudyHost> host;

    std::string dbPath() const { return dir.filePath("vocab.sqlite").toStdString(); }
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test types through an empty
        // lesson. A coordinator that a test creates later does not get this database.
        ASSERT_FALSE(sampleLesson().paras.empty());
        app->database = std::make_unique<localdb::LocalDB>(dbPath());
    }
    void open(const std::string &unit = "U03-v-u1",
              const kqtyping::Lesson &lesson = sampleLesson()) {
        // When a test opens again, the new host is built while the old one still exists; the old
        // one is released by the assignment below.
        auto made = StudyHost::create(
            StudyHost::Roles::of(app), unit, Skill::vocab, "vocab", lesson, [this] { return now; },
            timers.scheduler());
        ASSERT_TRUE(made) << made.error().describe();
        host = *made;
    }
    study::StudyStore &store() { return host->store(); }
    // The key the engine expects next, 100 ms after the previous one; a skip on other steps.
    void key() {
        const std::string next = store().typing().nextKey;
        // The clock moves before the send, so the key arrives with its own time. Ten keys in a row
        // thus span 1000 ms.
        now += 100;
        store().send(next.empty() ? qwcore::InputEvent::command({ShortcutCmd::Type::skip, 0})
                                  : qwcore::InputEvent::character(next));
    }
    void typeAll() {
        // The cap turns a round that never ends into a failed check instead of a hang. Callers
        // check for themselves that the round finished.
        for (int i = 0; i < 5000 && !store().finished(); ++i)
            key();
    }
    void typeUntilActive(double ms) {
        // Stops at the first key that brings the typing time up to ms, or at the end of the round.
        // With keys 100 ms apart, targets such as 9000 and 10500 are met exactly.
        for (int i = 0; i < 5000 && store().metrics().activeMs < ms && !store().finished(); ++i)
            key();
    }
    // A finished typing turn of a lesson item, handed to the host as the runner would.
    AttemptRecord record(std::string ref = "u03:v:V05") const {
        // The defaults describe an imperfect turn, with hint 2 and one wrong key, so a test that
        // needs a clean turn must set errs to 0.
        AttemptRecord r;
        r.itemRef = std::move(ref);
        r.step = StepKind::typeEn;
        r.atMs = now;
        r.hint = 2;
        r.errs = 1;
        r.charCount = 10;
        r.typingMs = 2000;
        r.firstKeyMs = 400;
        r.configVersion = "cfg-1";
        r.device = "device-1";
        return r;
    }
    // Goes past the engine: the host gets the record, but the session has not seen the turn. Tests
    // can therefore set up an item's stage by hand without the engine's own memory competing with
    // it.
    void persist(const AttemptRecord &r) { host->persist(r, store().session()); }
};

} // namespace

using StudyHostTest = HostFixture;
// The parameter says whether an account is signed in. The round is the same both ways; the
// expected outbox is the one thing that differs.
struct WholeLessonTest : HostFixture, ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Account, WholeLessonTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "SignedIn" : "SignedOut"; });

// Types a whole round with the expected keys and then compares the places where its turns end up:
// the log on disk, the saved memory, the outbox and the completed round. The log serves as the
// yardstick, so its row count and order are checked against the others.
TEST_P(WholeLessonTest, StoresEveryTurnAndCompletesTheRoundOnce) {
    const bool signedIn = GetParam();
    app->account = signedIn;
    open();
    typeAll();
    ASSERT_TRUE(store().finished());
    const auto &segs = host->segs();
    const apptypes::SaveData &save = app->state;

    // Turn log: two typing turns per item, as the engine planned them.
    const std::vector<TurnLogRow> rows = turnLog(dbPath());
    ASSERT_EQ(rows.size(), 2 * segs.size());
    EXPECT_EQ(host->recordCount(), static_cast<long long>(rows.size()));
    for (const TurnLogRow &row : rows) {
        EXPECT_TRUE(segs.contains(row.itemRef)) << row.itemRef;
        EXPECT_EQ(row.step, "typeEn");
        EXPECT_EQ(row.errs, 0);
        EXPECT_EQ(row.device, save.deviceID);
    }

    // The engine's memory of every item is in the saved state and on disk.
    for (const auto &[ref, seg] : segs) {
        ASSERT_TRUE(save.progress.memory.contains(ref)) << ref;
        EXPECT_GE(save.progress.memory.at(ref).n, 1);
    }
    EXPECT_TRUE(save.dirty);
    // A second LocalDB on the same file reads what was really written, while save is the copy in
    // memory. The dirty flag is still set although both agree.
    localdb::LocalDB reopened(dbPath());
    const auto loaded = reopened.load();
    ASSERT_TRUE(loaded.save);
    EXPECT_EQ(loaded.save->progress.memory, save.progress.memory);
    EXPECT_EQ(loaded.save->masteryHistory, save.masteryHistory);
    EXPECT_EQ(loaded.save->outbox, save.outbox);

    // One outbox event per turn, only while signed in.
    ASSERT_EQ(save.outbox.size(), signedIn ? rows.size() : 0u);
    for (std::size_t i = 0; i < save.outbox.size(); ++i) {
        const apptypes::AttemptEvent &e = save.outbox[i];
        EXPECT_EQ(e.ref, rows[i].itemRef);
        // The log keeps the time as a double and the event as a whole number, so it is rounded to
        // the nearest millisecond. The hint changes scale as well and has to go through legacyHint
        // before comparing.
        EXPECT_EQ(e.at, std::llround(rows[i].atMs));
        EXPECT_EQ(e.hint, study::CoreBridge::legacyHint(rows[i].hint));
        EXPECT_EQ(e.configVersion, store().session()->configVersion());
        EXPECT_EQ(e.id.size(), 36u);
    }

    // Completed once, with what the host collected.
    ASSERT_EQ(app->completed.size(), 1u);
    const FakeCoordinator::Completed &c = app->completed.front();
    EXPECT_EQ(c.unit, "U03-v-u1");
    EXPECT_EQ(c.skill, Skill::vocab);
    EXPECT_EQ(c.series, host->series());
    EXPECT_EQ(c.series.size(), rows.size());
    EXPECT_EQ(c.roundChanges, host->roundChanges());
    EXPECT_EQ(c.measure.ok, store().metrics().ok);
    EXPECT_EQ(c.measure.total, store().metrics().keys);
    EXPECT_EQ(c.measure.ms, store().metrics().activeMs);
    // Recall counts items, not turns. With N items the series has 2N entries, while ok and total
    // are both N. Nothing is missed, because no wrong key was typed.
    ASSERT_TRUE(c.recall);
    EXPECT_EQ(c.recall->ok, static_cast<long long>(segs.size()));
    EXPECT_EQ(c.recall->total, static_cast<long long>(segs.size()));
    EXPECT_TRUE(c.recall->missed.empty());
    EXPECT_EQ(c.recall->hint, store().display().hint);

    // One change per item, from its stage before the first turn to after the last; the
    // history holds both turns, newest first.
    ASSERT_EQ(c.roundChanges.size(), segs.size());
    for (std::size_t i = 0; i < c.roundChanges.size(); ++i) {
        const auto &change = c.roundChanges[i];
        EXPECT_EQ(c.recall->refs[i], change.ref);
        EXPECT_EQ(change.title, segs.at(change.ref).en);
        EXPECT_EQ(change.fromLevel, 1); // unseen is reported as 1
        // Stage 0 is reported as 1 at this end too: max(1, 0) gives 1, while stage 3 stays 3.
        EXPECT_EQ(change.toLevel, std::max(1, app->masteryStage(change.ref).rawValue()));
        const auto &history = save.masteryHistory.at(change.ref);
        ASSERT_EQ(history.size(), 2u);
        EXPECT_EQ(history.front().toLevel, change.toLevel);
        EXPECT_EQ(history.back().fromLevel, change.fromLevel);
        EXPECT_EQ(history.front().reason, change.reason);
        EXPECT_FALSE(history.front().isManual);
    }

    // The close warning followed the round; nothing after the end does anything.
    ASSERT_TRUE(app->pending);
    EXPECT_EQ(app->pending->title, "Title of U03-v-u1");
    EXPECT_EQ(app->pending->total, static_cast<long long>(segs.size()));
    // Taken after the round has completed, so any store write made by the three late calls below
    // would show as a higher count.
    const int updates = app->updates;
    host->exit();
    host->closeGuard();
    host->finish();
    EXPECT_EQ(app->completed.size(), 1u);
    EXPECT_EQ(app->mainScreenShown, 0);
    EXPECT_TRUE(app->state.progress.history.empty());
    EXPECT_EQ(app->updates, updates);
    EXPECT_EQ(turnLog(dbPath()).size(), rows.size());
}

TEST_F(StudyHostTest, LeavingRecordsAPartialRoundOnlyAfterTenSecondsOfTyping) {
    struct Case {
        double activeMs;
        bool recorded;
        int seconds;
    };
    // The two cases lie on either side of the ten-second limit. The 10500 ms of typing are
    // recorded as 10 seconds, with the fraction dropped.
    for (const Case c : {Case{9000, false, 0}, Case{10500, true, 10}}) {
        SCOPED_TRACE(c.activeMs);
        // A new coordinator for each case, so history, syncs and reminders from the first cannot
        // count in the second.
        app = std::make_shared<FakeCoordinator>();
        open();
        typeUntilActive(c.activeMs);
        // Copied before leaving, because the speed and accuracy of the recorded attempt are
        // compared with the figures at this moment.
        const qwcore::MetricsSnapshot m = store().metrics();
        ASSERT_EQ(m.activeMs, c.activeMs);
        const long long stored = host->recordCount();
        ASSERT_GT(stored, 0);

        // Five idle seconds pass before the exit. They move the attempt's timestamp, which must
        // equal the new now, but not its length, which stays at 10 seconds of typing.
        now += 5000;
        store().shortcut({ShortcutCmd::Type::exit, 0});

        EXPECT_TRUE(host->closed());
        EXPECT_GE(host->recordCount(), stored); // turns already stored stay stored
        EXPECT_FALSE(app->state.progress.memory.empty());
        EXPECT_FALSE(app->pending);
        EXPECT_FALSE(app->batchUnit);
        EXPECT_FALSE(app->batchSkill);
        EXPECT_TRUE(app->batchRefs.empty());
        EXPECT_EQ(app->mainScreenShown, 1);
        EXPECT_TRUE(app->completed.empty());
        // A reference into the live state, so the size check at the end of the case also sees
        // anything that finish or closeGuard might add.
        const auto &history = app->state.progress.history;
        if (c.recorded) {
            ASSERT_EQ(history.size(), 1u);
            const apptypes::Attempt &a = history.front();
            EXPECT_FALSE(a.done);
            EXPECT_EQ(a.seconds, c.seconds);
            EXPECT_EQ(a.unit, "U03-v-u1");
            EXPECT_EQ(a.skill, Skill::vocab);
            const apptypes::Measure measure{m.ok, m.keys, m.activeMs};
            EXPECT_EQ(a.wpm, measure.wpm());
            EXPECT_EQ(a.acc, measure.acc());
            EXPECT_EQ(a.at, masteryv2::Date::fromUnixMs(now));
            EXPECT_EQ(app->lastResult, a);
            EXPECT_EQ(app->refreshDoneCalls, 1);
            EXPECT_EQ(app->syncs, std::vector<double>{3});
            EXPECT_EQ(app->remindersService.scheduled, 1);
        } else {
            // Below the limit the exit still closes the round and shows the main screen, but it
            // leaves no attempt, no last result, no sync and no reminder.
            EXPECT_TRUE(history.empty());
            EXPECT_FALSE(app->lastResult);
            EXPECT_TRUE(app->syncs.empty());
            EXPECT_EQ(app->remindersService.scheduled, 0);
        }
        // Turns still reach the saved state, but the closed round arms no warning again.
        const long long afterExit = host->recordCount();
        persist(record());
        EXPECT_EQ(host->recordCount(), afterExit + 1);
        EXPECT_FALSE(app->pending);
        // Closed once: neither the end nor the guard does anything more.
        host->finish();
        host->closeGuard();
        EXPECT_TRUE(app->completed.empty());
        EXPECT_EQ(history.size(), c.recorded ? 1u : 0u);
        EXPECT_EQ(app->mainScreenShown, 1);
    }
}

TEST_F(StudyHostTest, CloseGuardStoresTheHalfTypedTurnOnceAndLeavesTheScreenAlone) {
    open();
    typeUntilActive(10500);
    // Types on until a turn is at least two characters in and not yet done, so that the guard has
    // a half-typed turn to store.
    while (store().typing().cursor < 2 || store().typing().done)
        key();
    const std::string halfTyped = store().phase().itemRef;
    const std::size_t rowsBefore = turnLog(dbPath()).size();
    const long long recordsBefore = host->recordCount();

    ASSERT_TRUE(app->pending);
    const std::function<void()> save = app->pending->save; // clearing pending drops the original
    save();

    const std::vector<TurnLogRow> rows = turnLog(dbPath());
    // Exactly one more row, and the next checks tie it to the item that was being typed.
    ASSERT_EQ(rows.size(), rowsBefore + 1);
    EXPECT_EQ(rows.back().itemRef, halfTyped);
    EXPECT_EQ(host->recordCount(), recordsBefore + 1);
    EXPECT_TRUE(host->closed());
    // Unlike an exit, which shows the main screen once, the guard leaves the screen as it is.
    EXPECT_EQ(app->mainScreenShown, 0);
    EXPECT_FALSE(app->pending);
    ASSERT_EQ(app->state.progress.history.size(), 1u);
    EXPECT_FALSE(app->state.progress.history.front().done);

    const int updates = app->updates;
    const int pendingSets = app->pendingSets;
    // Repeats the close by both routes, directly and through the copied callback. Neither may add
    // a row, write the store or touch the warning again.
    host->closeGuard();
    save();
    EXPECT_EQ(turnLog(dbPath()).size(), rows.size());
    EXPECT_EQ(app->updates, updates);
    EXPECT_EQ(app->pendingSets, pendingSets);
    EXPECT_EQ(app->state.progress.history.size(), 1u);
    EXPECT_EQ(app->mainScreenShown, 0);
}

// The close warning's "done" is what the saved state then counts: every item of the round with a
// stored turn is met, also while the round still has further steps for it.
TEST_F(StudyHostTest, TheCloseWarningCountsTheItemsTheSavedStateCountsAsMet) {
    // Cut down from a copy, since the sample lesson is shared. A round of one paragraph and the
    // full unit must follow the same counting rule.
    kqtyping::Lesson onePhrase = sampleLesson();
    onePhrase.paras.resize(1);
    const struct {
        const char *name;
        const kqtyping::Lesson &lesson;
    } cases[] = {{"one phrase", onePhrase}, {"whole unit", sampleLesson()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        app = std::make_shared<FakeCoordinator>();
        open("U03-v-u1", c.lesson);
        // Collected from the lesson and not from the host, so the expected total does not depend
        // on the code under test. Segments without a reference are not items and are left out.
        std::vector<std::string> refs;
        for (const auto &para : c.lesson.paras)
            for (const auto &seg : para)
                if (seg.ref)
                    refs.push_back(*seg.ref);
        // An item counts as met once its stage is above 0. The stage is asked of the coordinator
        // afresh at each call, so the figure follows the saved state as turns come in.
        const auto met = [&] {
            return std::count_if(refs.begin(), refs.end(), [&](const std::string &ref) {
                return app->masteryStage(ref).rawValue() > 0;
            });
        };
        ASSERT_TRUE(app->pending);
        EXPECT_EQ(app->pending->done, 0);
        int checked = 0;
        for (int i = 0; i < 5000 && !store().finished(); ++i) {
            const long long records = host->recordCount();
            key();
            // Looks at the warning only after a key that stored a turn. The key that ends the
            // round is left out, because completing the round deals with the warning separately.
            if (host->recordCount() == records || store().finished())
                continue;
            ASSERT_TRUE(app->pending);
            EXPECT_EQ(app->pending->done, met());
            EXPECT_EQ(app->pending->total, static_cast<long long>(refs.size()));
            ++checked;
        }
        // Without this the test could pass with no comparison made at all.
        EXPECT_GT(checked, 0);
    }
}

TEST_F(StudyHostTest, PendingReadingsPlayWhileTheHostLivesAndNeverAfterItIsGone) {
    app->settingsStore.overrides = study::CoreBridge::overridesJSON(false, false, true, true, false,
                                                                    false, "telex", false, {}, {});
    app->state.prefs.rate = 1.5;
    app->state.prefs.voice = "voice-x";
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy);
        app->speakerPtr->log.clear();
        open();
        // Something must be waiting in the queue, or the case with the destroyed host would pass
        // without testing anything.
        ASSERT_FALSE(timers.queue.empty());
        // Read now, because the store goes away with the host in the second case.
        const std::string ref = store().phase().itemRef;
        const std::string en = store().phase().en;
        std::function<void()> save = app->pending->save;
        if (destroy) {
            // Shows that neither the queued timers nor the copied save callback keeps the host
            // alive. Both are run afterwards and must cope with a host that is gone.
            const std::weak_ptr<StudyHost> weak = host;
            host.reset();
            EXPECT_TRUE(weak.expired());
        }
        const int updates = app->updates;
        timers.fireAll();
        save();
        const auto &log = app->speakerPtr->log;
        const auto spoken = std::find_if(log.begin(), log.end(),
                                         [](const auto &l) { return l.starts_with("phrase"); });
        // One check for both cases: a phrase is spoken exactly when the host was kept. A missing
        // phrase is the wanted result after destruction.
        EXPECT_EQ(spoken != log.end(), !destroy);
        if (!destroy) {
            ASSERT_NE(spoken, log.end());
            EXPECT_TRUE(spoken->starts_with("phrase clip:" + ref + " " + en + " voice-x "))
                << *spoken;
        } else {
            EXPECT_EQ(app->updates, updates);
        }
    }
}

TEST_F(StudyHostTest, SeriesOutboxAndSelfRatingByKindOfTurn) {
    // For one hand-made record, the fields after rating give the expected speed entries, outbox
    // events and self-ratings passed to the coordinator.
    struct Case {
        StepKind step;
        std::int32_t charCount;
        double typingMs;
        bool skipped;
        std::optional<std::uint8_t> rating;
        std::vector<long long> series;
        std::size_t events;
        std::size_t selfRates;
    };
    // The speed takes five characters as a word: 10 characters in 300 ms are 2 words in 0.005
    // minutes, so 400. The same text in 250 ms would give 480 and is left out as too fast.
    // Skipped, quiz and listening turns add an event but no speed, and a self-rating step without
    // a rating adds neither event nor rating.
    const std::vector<Case> cases = {
        {StepKind::typeEn, 10, 250, false, std::nullopt, {}, 1, 0},
        {StepKind::typeEn, 10, 300, false, std::nullopt, {400}, 1, 0},
        {StepKind::typeVi, 1, 320, false, std::nullopt, {38}, 1, 0}, // 37.5 rounds up
        {StepKind::typeBilingual, 10, 300, true, std::nullopt, {}, 1, 0},
        {StepKind::quiz, 10, 3000, false, std::nullopt, {}, 1, 0},
        {StepKind::listen, 10, 3000, false, std::nullopt, {}, 1, 0},
        {StepKind::selfRate, 0, 0, false, 4, {}, 0, 1},
        {StepKind::selfRate, 0, 0, false, std::nullopt, {}, 0, 0},
    };
    app->account = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(qwcore::stepKindName(c.step) + " " + std::to_string(c.typingMs));
        app->state.outbox.clear();
        app->selfRates.clear();
        // A new host per case restarts the series and the record count, while the coordinator and
        // the database file carry over. That is why the outbox and ratings are cleared above and
        // the log is read from its last row.
        open();
        AttemptRecord r = record();
        r.step = c.step;
        r.charCount = c.charCount;
        r.typingMs = c.typingMs;
        r.skipped = c.skipped;
        r.selfRate = c.rating;
        // Half a millisecond, to show that the event's time is rounded up to 1'700'000'000'001 and
        // not cut off.
        r.atMs = 1'700'000'000'000.5;
        persist(r);
        EXPECT_EQ(host->series(), c.series);
        ASSERT_EQ(app->state.outbox.size(), c.events);
        if (c.events) {
            const apptypes::AttemptEvent &e = app->state.outbox.front();
            EXPECT_EQ(e.ref, r.itemRef);
            EXPECT_EQ(e.hint, 3); // engine hint 2
            EXPECT_EQ(e.errs, 1);
            EXPECT_EQ(e.skipped, c.skipped);
            EXPECT_EQ(e.at, 1'700'000'000'001);
            EXPECT_EQ(e.configVersion, "cfg-1");
        }
        ASSERT_EQ(app->selfRates.size(), c.selfRates);
        if (c.selfRates) {
            EXPECT_EQ(app->selfRates.front().ref, r.itemRef);
            // The self-rating call carries the engine's hint of 2 unchanged, while the outbox
            // event turns the same 2 into 3.
            EXPECT_EQ(app->selfRates.front().hint, 2);
            EXPECT_EQ(app->selfRates.front().errs, 1);
            EXPECT_EQ(app->selfRates.front().rating, 4);
        }
        EXPECT_TRUE(app->state.dirty);
        EXPECT_EQ(host->recordCount(), 1);
        EXPECT_EQ(turnLog(dbPath()).back().itemRef, r.itemRef);
    }
}

TEST_F(StudyHostTest, OutboxAndMasteryHistoryKeepTheirNewestEntries) {
    app->account = true;
    // Fills the outbox exactly to its limit, oldest first. One more event must push out old-0 and
    // leave old-1 at the front.
    for (int i = 0; i < 2000; ++i)
        app->state.outbox.push_back({"old-" + std::to_string(i), "x", 0, 0, false, i, {}});
    auto &history = app->state.masteryHistory["u03:v:V05"];
    // The history runs the other way, so here the entry at the back is dropped: after one more
    // turn h-0 moves to index 1 and h-19 is gone.
    for (int i = 0; i < 20; ++i) // newest first
        history.push_back(
            {"h-" + std::to_string(i), masteryv2::Date{double(-i)}, 1, 1, "r", false});
    open();
    // Read after opening, so that updates made by open() do not count towards the one expected
    // from persist.
    const int updates = app->updates;
    persist(record());
    EXPECT_EQ(app->updates, updates + 1); // the turn and its history entry in one store write

    const auto &outbox = app->state.outbox;
    ASSERT_EQ(outbox.size(), 2000u);
    EXPECT_EQ(outbox.front().id, "old-1");
    EXPECT_EQ(outbox.back().ref, "u03:v:V05");

    const auto &kept = app->state.masteryHistory.at("u03:v:V05");
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front().at, masteryv2::Date::fromUnixMs(now));
    EXPECT_EQ(kept.front().fromLevel, 1);
    EXPECT_EQ(kept.front().toLevel, 1);
    EXPECT_FALSE(kept.front().isManual);
    EXPECT_EQ(kept[1].id, "h-0");
    EXPECT_EQ(kept.back().id, "h-18");
}

TEST_F(StudyHostTest, TwoTurnsOfAnItemLeaveOneChangeFromTheStageBeforeTheFirst) {
    open();
    persist(record("u03:v:V05")); // unseen: reported as 1 -> 1
    ASSERT_EQ(host->roundChanges().size(), 1u);
    EXPECT_EQ(host->roundChanges()[0].fromLevel, 1);
    EXPECT_EQ(host->roundChanges()[0].toLevel, 1);

    // Grown to stage 3 in between (the session holds no record of it, so it stays).
    kqtyping::Stat grown;
    grown.n = 3;
    grown.m = 2;
    grown.intervalDays = 4;
    grown.h = {kqtyping::Seen{}};
    // Written straight into the saved memory, where the host looks up the stage before the next
    // turn.
    app->state.progress.memory["u03:v:V05"] = grown;
    AttemptRecord second = record("u03:v:V05");
    second.errs = 0;
    persist(second);

    ASSERT_EQ(host->roundChanges().size(), 1u);
    const auto &change = host->roundChanges()[0];
    EXPECT_EQ(change.ref, "u03:v:V05");
    EXPECT_EQ(change.title, host->segs().at("u03:v:V05").en);
    // The round's change spans both turns: it keeps 1 from before the first and takes 3 from after
    // the second, so 1 to 3 in a single entry.
    EXPECT_EQ(change.fromLevel, 1);
    EXPECT_EQ(change.toLevel, 3);
    EXPECT_EQ(change.nextReviewText, masteryv2::MasteryReasonFormatter::nextReviewLabel(4, 3));
    const auto &history = app->state.masteryHistory.at("u03:v:V05");
    ASSERT_EQ(history.size(), 2u);
    // The history has one entry per turn, and each starts from the stage just before its own turn.
    // The second therefore starts at 3, although the round's change still starts at 1.
    EXPECT_EQ(history.front().fromLevel, 3);
    EXPECT_EQ(history.front().reason, change.reason);
    EXPECT_EQ(history.back().fromLevel, 1);

    // A turn of an item outside the lesson is titled by its reference.
    persist(record("elsewhere"));
    EXPECT_EQ(host->roundChanges().back().title, "elsewhere");
}

TEST_F(StudyHostTest, AnItemsReasonCountsTheWrongKeysOfAllItsTypingTurns) {
    struct Turn {
        StepKind step;
        int errs;
    };
    // wrongKeys is the sum over the item's turns. One and three wrong keys give 4, and a clean
    // second turn after two wrong keys still leaves 2.
    const struct {
        const char *name;
        std::vector<Turn> turns;
        long long wrongKeys;
    } cases[] = {
        {"a clean second round", {{StepKind::typeEn, 2}, {StepKind::typeEn, 0}}, 2},
        {"both rounds wrong", {{StepKind::typeEn, 1}, {StepKind::typeEn, 3}}, 4},
        {"a self-rating after typing", {{StepKind::typeEn, 2}, {StepKind::selfRate, 0}}, 2},
        {"meaning typed wrong too", {{StepKind::typeEn, 1}, {StepKind::typeVi, 2}}, 3},
        {"all clean", {{StepKind::typeEn, 0}, {StepKind::typeEn, 0}}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // Kept outside the loop because the expected reason mixes sources: wrong keys are summed
        // over the turns, but hint and times come from the last one.
        AttemptRecord last;
        for (const Turn &t : c.turns) {
            last = record("u03:v:V05");
            last.step = t.step;
            last.errs = t.errs;
            persist(last);
            // Another item's wrong keys never count for this one.
            AttemptRecord other = record("u03:v:V06");
            other.errs = 5;
            persist(other);
        }
        ASSERT_FALSE(host->roundChanges().empty());
        // The list also holds the other item, so the change is picked out by its reference and not
        // by position.
        const auto change = std::find_if(host->roundChanges().begin(), host->roundChanges().end(),
                                         [](const auto &ch) { return ch.ref == "u03:v:V05"; });
        ASSERT_NE(change, host->roundChanges().end());
        EXPECT_EQ(change->reason,
                  masteryv2::MasteryReasonFormatter::describe(
                      c.wrongKeys, false, last.hint, last.typingMs, last.firstKeyMs, std::nullopt));
        EXPECT_EQ(app->state.masteryHistory.at("u03:v:V05").front().reason, change->reason);
        host.reset();
        app->state.masteryHistory.clear();
    }
}

TEST_F(StudyHostTest, WrongKeysCountUnderTheExpectedCharacterAtEveryHintLevel) {
    // The character must be counted both at hint 0 and at hint 3, so the count cannot depend on
    // the hint level.
    for (const std::uint8_t hint : {0, 3}) {
        SCOPED_TRACE(int(hint));
        app = std::make_shared<FakeCoordinator>();
        open();
        store().shortcut({ShortcutCmd::Type::hint, hint});
        // The confusion key below is built on "w", so the phrase has to begin with it.
        ASSERT_TRUE(store().phase().en.starts_with("w"));
        store().send(qwcore::InputEvent::character("x"));
        // The key is the expected character, an arrow and the typed one. Comparing the whole map
        // also shows that nothing else was counted.
        EXPECT_EQ(app->state.progress.keyConfusions,
                  (std::map<std::string, std::int64_t>{{"w\u2192x", 1}}));
        // A wrong key does not move the cursor, so "w" is still expected and the same pair goes
        // from 1 to 2.
        store().send(qwcore::InputEvent::character("x"));
        EXPECT_EQ(app->state.progress.keyConfusions.at("w\u2192x"), 2);
    }
}

TEST_F(StudyHostTest, ManualMasteryChanges) {
    open();
    // One key puts the first item's turn under way, so the manual change that follows has a record
    // to go with it.
    key();
    // Through the engine: the turn is stored, then the learner's stage replaces the change.
    store().shortcut({ShortcutCmd::Type::manualMastery, 4});
    EXPECT_EQ(app->manualSets, (std::vector<std::pair<std::string, int>>{{"u03:v:V01", 4}}));
    EXPECT_EQ(app->state.manualMastery.at("u03:v:V01"), 4);
    ASSERT_EQ(host->roundChanges().size(), 1u);
    EXPECT_EQ(host->roundChanges()[0].fromLevel, 1);
    EXPECT_EQ(host->roundChanges()[0].toLevel, 4);
    EXPECT_EQ(host->roundChanges()[0].reason, "Bạn sửa 1 → 4 bằng Alt+4");
    ASSERT_EQ(app->state.masteryHistory.at("u03:v:V01").size(), 1u); // the turn's own entry

    // Without a record: the stage changes, the round's changes do not; automatic changes are
    // left to persist.
    const auto changes = host->roundChanges();
    host->masteryChanged("u03:v:V02", 2, 3, true, std::nullopt);
    host->masteryChanged("u03:v:V03", 2, 3, false, record("u03:v:V03"));
    // Of the two calls only the manual one for V02 reaches the coordinator, which takes the count
    // from 1 to 2. The automatic one for V03 is ignored here even though it carries a record.
    EXPECT_EQ(app->manualSets.size(), 2u);
    EXPECT_EQ(app->manualSets.back(), (std::pair<std::string, int>{"u03:v:V02", 3}));
    EXPECT_EQ(host->roundChanges(), changes);
    EXPECT_FALSE(app->state.masteryHistory.contains("u03:v:V03"));
}

TEST_F(StudyHostTest, TheEngineSeesOnlyTheLessonsMemoryAndTheRestIsKept) {
    kqtyping::Stat known;
    known.n = 2;
    known.m = 1;
    known.h = {kqtyping::Seen{}};
    // One known item belongs to the lesson; the other has memory but is foreign to it, and a third
    // has nothing but a manual stage. The engine must be given the first alone.
    app->state.progress.memory["u03:v:V01"] = known;
    app->state.progress.memory["other:1"] = known;
    app->state.manualMastery["other:2"] = 3;
    open();
    const auto given = nlohmann::json::parse(store().session()->memoryJson());
    EXPECT_TRUE(given.contains("u03:v:V01"));
    EXPECT_FALSE(given.contains("other:1"));
    EXPECT_FALSE(given.contains("other:2"));

    typeAll();
    // The engine's results have to be merged into the saved memory. Replacing it with what the
    // engine returns would lose other:1, which the engine never saw.
    EXPECT_EQ(app->state.progress.memory.at("other:1"), known);
    EXPECT_EQ(app->state.manualMastery.at("other:2"), 3);
    EXPECT_GT(app->state.progress.memory.at("u03:v:V01").n, known.n);
}

TEST_F(StudyHostTest, OpeningUsesTheReviewOnlyForReviewRoundsAndSurvivesABadRemoteConfig) {
    app->review.limit = 7;
    app->remote.remote = "not json";
    // The same lesson is opened under both unit names, so the name alone decides whether review
    // settings are passed on.
    for (const std::string unit : {"review", "U03-v-u1"}) {
        SCOPED_TRACE(unit);
        open(unit);
        ASSERT_FALSE(app->settingsStore.reviews.empty());
        // The fake keeps an entry for every request, and the last one belongs to the round just
        // opened. For an ordinary unit it must be empty, even though a review with limit 7 is
        // available.
        const auto &review = app->settingsStore.reviews.back();
        EXPECT_EQ(review.has_value(), unit == "review");
        if (review) {
            EXPECT_EQ(review->limit, 7);
        }
        EXPECT_EQ(host->unitID(), unit);
        // The key comes from the lesson and not from the unit, so it is the same for the review
        // round.
        EXPECT_EQ(host->lessonKey(), sampleLesson().key);
    }
}

TEST_F(StudyHostTest, NoHostWhenTheEngineRefusesOrTheCoordinatorIsGone) {
    kqtyping::Lesson broken;
    broken.key = "K";
    broken.paras = {{kqtyping::Seg{"\xff\xfe"}}}; // not UTF-8: the document cannot be written
    EXPECT_FALSE(StudyHost::create(
        StudyHost::Roles::of(app), "K", Skill::vocab, "vocab", broken, [] { return 0.0; },
        timers.scheduler()));
    // A refused opening must leave no trace: no close warning set and no store write.
    EXPECT_EQ(app->pendingSets, 0);
    EXPECT_EQ(app->updates, 0);

    // A weak pointer that was never assigned locks to null, just like one whose coordinator has
    // been destroyed.
    std::weak_ptr<FakeCoordinator> gone;
    EXPECT_FALSE(StudyHost::create(
        StudyHost::Roles::of(gone), "U03-v-u1", Skill::vocab, "vocab", sampleLesson(),
        [] { return 0.0; }, timers.scheduler()));
}

TEST_F(StudyHostTest, WithoutTheCoordinatorNothingIsStoredOrReported) {
    // Clicks are switched off here so that the two searches of the log can tell the learner's
    // preferences from the defaults: no click before the coordinator goes, a click after.
    app->state.prefs.keyClick = false;
    open();
    // Holds the speaker in its own right, so that its log can still be read once the coordinator
    // is destroyed.
    auto speaker = app->speakerPtr;
    key();
    EXPECT_EQ(std::find(speaker->log.begin(), speaker->log.end(), "click"), speaker->log.end());
    const long long stored = host->recordCount();
    // Drops the fixture's reference in the middle of a round. The host must not keep the
    // coordinator alive by itself, or the rest of the test would go on storing turns.
    app.reset();
    typeAll();
    // The default preferences apply once the coordinator is gone.
    EXPECT_NE(std::find(speaker->log.begin(), speaker->log.end(), "click"), speaker->log.end());
    EXPECT_TRUE(store().finished());
    EXPECT_EQ(host->recordCount(), stored);
    // The engine reaches its end, but there is nobody to report the round to, so the host stays
    // open until the guard closes it.
    EXPECT_FALSE(host->closed());
    EXPECT_EQ(turnLog(dbPath()).size(), static_cast<std::size_t>(stored));
    host->closeGuard();
    EXPECT_TRUE(host->closed());
}

TEST_F(StudyHostTest, WithoutADatabaseTurnsStillReachTheSavedState) {
    app->database.reset();
    open();
    typeAll();
    EXPECT_EQ(app->completed.size(), 1u);
    // Every item of the lesson has its memory in the saved state, so keeping it there does not
    // depend on a turn log.
    EXPECT_EQ(app->state.progress.memory.size(), host->segs().size());
    EXPECT_TRUE(app->state.dirty);
}

namespace {

// Qt's message handler is a plain function and cannot capture anything, so the test passes its
// list through this pointer. While it is null, messages are ignored.
std::vector<std::string> *capturedWarnings = nullptr;

// Keeps warnings of the host's own category only, so that other Qt messages cannot upset the exact
// counts in the test.
void captureWarning(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (capturedWarnings && type == QtWarningMsg &&
        std::string_view(context.category) == "quenwick.studyhost")
        capturedWarnings->push_back(message.toStdString());
}

} // namespace

TEST_F(StudyHostTest, ARefusedOpeningSaysWhatRefusedItAndLogsIt) {
    std::vector<std::string> warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);

    kqtyping::Lesson broken;
    broken.key = "K";
    broken.paras = {{kqtyping::Seg{"\xff\xfe"}}};
    const auto refused = StudyHost::create(
        StudyHost::Roles::of(app), "K", Skill::vocab, "vocab", broken, [] { return 0.0; },
        timers.scheduler());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, foundation::ErrorKind::Engine);
    EXPECT_NE(refused.error().text.find("lesson K"), std::string::npos);
    // The pointer form of any_cast gives null when the stored type differs, instead of throwing,
    // so a wrong detail fails the assertion below.
    const auto *core = std::any_cast<qwcore::CoreError>(&refused.error().detail);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->kind, qwcore::CoreError::Kind::Json);
    EXPECT_EQ(warnings.size(), 1u);

    std::weak_ptr<FakeCoordinator> gone;
    const auto closed = StudyHost::create(
        StudyHost::Roles::of(gone), "U03-v-u1", Skill::vocab, "vocab", sampleLesson(),
        [] { return 0.0; }, timers.scheduler());
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().kind, foundation::ErrorKind::Closed);
    // One warning per refusal: the engine's made it 1 and the missing coordinator's makes it 2.
    EXPECT_EQ(warnings.size(), 2u);

    // Refused overrides still open the round, on the built-in configuration, and say so.
    app->settingsStore.overrides = "not json";
    const auto opened = StudyHost::create(
        StudyHost::Roles::of(app), "U03-v-u1", Skill::vocab, "vocab", sampleLesson(),
        [] { return 0.0; }, timers.scheduler());
    EXPECT_TRUE(opened);
    // Fatal on a mismatch, because the next line reads the third warning by index.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[2].find("built-in"), std::string::npos);

    // The former handler is put back while the list still exists, so later messages are not
    // written to a local that is gone.
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;
}
