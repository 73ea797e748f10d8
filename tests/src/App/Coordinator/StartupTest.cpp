/*
 * Checks what a coordinator does from creation until its state is on disk: fresh, migrated,
 * damaged, newer and deferred starts, plus the telemetry queue and the catalogs. Tests put files
 * or options in place first, create a coordinator, then compare its state in memory with what a
 * separate read of the data folder returns. Writes run on another thread, so flush() has to come
 * before the store is read back. Where a test needs a second start, the first coordinator is
 * scoped or reset, so the next one finds only what was stored.
 */
#include "CoordinatorFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include "Learner/LocalDB/LocalDB.h"
#include "support/FullDisk.h"
#include "support/RawStore.h"

using coordinatortest::CoordinatorFixture;

namespace {

// ASSERT_TRUE needs a function returning void and leaves only this helper, so a failed open is
// recorded but the calling test runs on. The file is closed when f goes out of scope, which puts
// the bytes on disk before a coordinator starts.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, just like an empty file. The callers expect
// non-empty content, so a missing file still fails their comparison.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An own type rather than an alias, so these tests are reported under the suite name Startup while
// using the fixture's helpers directly.
struct Startup : CoordinatorFixture {};

TEST_F(Startup, FirstStartWritesAFreshStateAndWelcomes) {
    auto app = make();
    // The database file is there as soon as creation returns, while the state inside it is only
    // certain after flush().
    EXPECT_TRUE(QFileInfo::exists(dataFile("vocab.sqlite")));
    EXPECT_TRUE(app->flush()); // the fresh state is written on the writer's thread
    EXPECT_FALSE(app->storeFailed());
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    EXPECT_FALSE(app->save().onboarded);
    EXPECT_TRUE(app->save().progress.memory.empty());
    EXPECT_FALSE(app->save().deviceID.empty());
    const auto onDisk = stored(dataFile("vocab.sqlite"));
    // Stops the test when no state was read, because the next line dereferences the result.
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, app->save());
    // A data folder was given: the one-time full-screen flag is not touched.
    EXPECT_FALSE(defaults->contains("qw.autoFullscreenDefaultOffV1"));
}

// A new learner's state is in, and the welcome shown, without waiting for its first write: here
// one that waits as long as another connection holds the store's write lock.
TEST_F(Startup, ANewLearnersStateIsInWithoutWaitingForItsFirstWrite) {
    { localdb::LocalDB made(dataFile("vocab.sqlite").toStdString()); } // no state in it yet
    testsupport::RawStore other(dataFile("vocab.sqlite").toStdString());
    // BEGIN IMMEDIATE takes SQLite's write lock at once instead of at the first write, so the
    // coordinator created below finds it held.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE;"), SQLITE_OK);
    auto o = options();
    // One minute is far longer than the checks take, so the blocked write is still waiting, not
    // yet failed, when saveFailing() is asked.
    o.storeBusyTimeoutMs = 60'000;
    auto app = app::AppCoordinator::create(std::move(o));
    EXPECT_TRUE(app->loaded());
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    EXPECT_FALSE(app->saveFailing()); // its write still waits for the lock
    // Asked through the connection that holds the lock: zero rows prove that the welcome was shown
    // before anything was stored.
    EXPECT_EQ(other.column("SELECT count(*) FROM meta WHERE key='save'"),
              std::vector<std::string>{"0"});
    // The lock has to go before flush(), which would otherwise wait on a lock that this same
    // thread holds.
    ASSERT_EQ(other.exec("ROLLBACK;"), SQLITE_OK);
    EXPECT_TRUE(app->flush());
    const auto onDisk = stored(dataFile("vocab.sqlite"));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(*onDisk, app->save());
}

TEST_F(Startup, ASecondStartLoadsTheSameStateAndShowsMain) {
    // Declared outside the block so that the id outlives the first coordinator and can be compared
    // with the second one's.
    std::string device;
    {
        auto app = make();
        device = app->save().deviceID;
        app->update([](apptypes::SaveData &s) { s.onboarded = true; });
        EXPECT_TRUE(app->flush());
    }
    auto again = make();
    // A state created anew would not carry the first run's id, so equality shows that the stored
    // one was loaded.
    EXPECT_EQ(again->save().deviceID, device);
    EXPECT_EQ(again->screen(), app::Screen::main());
}

TEST_F(Startup, ALegacySaveMigratesAndIsRenamed) {
    apptypes::SaveData legacy;
    legacy.onboarded = true;
    legacy.progress.nickname = "Lan";
    legacy.progress.memory["t1-1"] = kqtyping::Stat{};
    legacy.progress.memory["t1-1"].n = 3;
    // The old save has to be in the folder before make(), since migration happens while the
    // coordinator starts.
    writeFile(dataFile("save.json"), QByteArray::fromStdString(apptypes::encode(legacy)));

    auto app = make();
    EXPECT_EQ(app->save().deviceID, legacy.deviceID);
    EXPECT_EQ(app->save().progress.nickname, "Lan");
    // The old file is renamed, not deleted: its content stays available, and a later start finds
    // no save.json to import again.
    EXPECT_FALSE(QFileInfo::exists(dataFile("save.json")));
    EXPECT_TRUE(QFileInfo::exists(dataFile("save.json.migrated")));
    const auto onDisk = stored(dataFile("vocab.sqlite"));
    ASSERT_TRUE(onDisk);
    // Read from the database, not from memory, so the migrated state is known to have been written
    // as well as loaded.
    EXPECT_EQ(onDisk->deviceID, legacy.deviceID);
    EXPECT_EQ(onDisk->progress.memory.size(), 1u);
}

TEST_F(Startup, ALegacySaveThatDoesNotReadStaysInPlace) {
    // The text breaks off inside the word true, so it is not valid JSON and cannot be decoded.
    const QByteArray broken = "{\"onboarded\": tru";
    writeFile(dataFile("save.json"), broken);
    auto app = make();
    EXPECT_FALSE(app->save().onboarded);
    // Compared byte for byte: a failed migration neither renames nor edits the file, even though
    // the run starts with a blank state.
    EXPECT_EQ(readFile(dataFile("save.json")), broken);
    EXPECT_FALSE(QFileInfo::exists(dataFile("save.json.migrated")));
}

TEST_F(Startup, AStoreThatDoesNotReadIsNeverWrittenOver) {
    // Not a database: the store opens, its schema cannot be set up and loading fails.
    const QByteArray progress(8192, 'x');
    // A SQLite database begins with a fixed header text, which 8192 times the letter x does not
    // have.
    writeFile(dataFile("vocab.sqlite"), progress);
    auto app = make();
    EXPECT_TRUE(app->storeFailed());
    EXPECT_FALSE(app->storeMessage().empty());
    ASSERT_TRUE(app->saveProblem());
    EXPECT_EQ(app->saveProblem()->kind, app::SaveProblem::Kind::unreadable);
    EXPECT_EQ(app->saveProblem()->path, dataFile("vocab.sqlite").toStdString());
    app->update([](apptypes::SaveData &s) { s.onboarded = true; });
    EXPECT_TRUE(app->save().onboarded); // the run goes on in memory
    // flush() reports the refusal, so a caller can tell that the change accepted above exists in
    // memory only.
    EXPECT_FALSE(app->flush());
    // Closing comes before the comparison so that a write during shutdown would be caught too.
    app.reset();
    EXPECT_EQ(readFile(dataFile("vocab.sqlite")), progress);
}

TEST_F(Startup, ANewerProgramsStoreIsReadButNotWritten) {
    {
        auto app = make();
        app->update([](apptypes::SaveData &s) { s.onboarded = true; });
        // Onboarding must be on disk before the version is changed, because the second start is
        // expected to read it.
        ASSERT_TRUE(app->flush());
    }
    sqlite3 *db = nullptr;
    sqlite3_open(dataFile("vocab.sqlite").toUtf8().constData(), &db);
    // user_version is a number SQLite keeps in the database for the application's own use. 999
    // makes the store look written by a later program, and the data itself stays readable.
    sqlite3_exec(db, "PRAGMA user_version=999", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    auto app = make();
    EXPECT_TRUE(app->storeFailed());
    ASSERT_TRUE(app->saveProblem());
    EXPECT_EQ(app->saveProblem()->kind, app::SaveProblem::Kind::newer);
    // The stored state is still loaded, so the learner goes on from it even though storeFailed()
    // is true.
    EXPECT_TRUE(app->save().onboarded);
    app->update([](apptypes::SaveData &s) { s.progress.nickname = "not kept"; });
    EXPECT_FALSE(app->flush());
    // As with the unreadable store, the coordinator is closed first so that the check below also
    // covers shutdown.
    app.reset();
    const auto onDisk = stored(dataFile("vocab.sqlite"));
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(onDisk->onboarded);
    // The nickname set in memory never reached the store, while onboarded from the first run is
    // still there.
    EXPECT_FALSE(onDisk->progress.nickname);
}

TEST_F(Startup, AStoreThatCannotOpenIsReported) {
    QDir().mkpath(dataFile("vocab.sqlite")); // a folder where the file should be
    auto app = make();
    EXPECT_TRUE(app->storeFailed());
    EXPECT_FALSE(app->storeMessage().empty());
    ASSERT_TRUE(app->saveProblem());
    // Reported with the same kind as a file that is not a database; only a newer store has a kind
    // of its own.
    EXPECT_EQ(app->saveProblem()->kind, app::SaveProblem::Kind::unreadable);
}

// Writes that fail on a full disk are a problem the screens can show, until one succeeds again;
// a store that takes writes has none.
TEST_F(Startup, AFullDiskIsAProblemUntilAWriteSucceeds) {
    // Installed before the coordinator opens its store; setFull() then switches the failure on and
    // off while the store is in use.
    testsupport::FullDisk::install();
    auto app = make();
    EXPECT_FALSE(app->saveProblem());
    int told = 0;
    QObject::connect(app.get(), &app::AppCoordinator::saveProblemChanged, [&] { ++told; });
    testsupport::FullDisk::setFull(true);
    app->update([](apptypes::SaveData &s) { s.progress.nickname = "Hoa"; });
    // The write fails while the disk counts as full, so flush() has to run before setFull(false)
    // or no problem would arise.
    EXPECT_FALSE(app->flush());
    testsupport::FullDisk::setFull(false);
    // Free space alone does not clear the problem: it stays until a write has succeeded.
    ASSERT_TRUE(app->saveProblem());
    EXPECT_EQ(app->saveProblem()->kind, app::SaveProblem::Kind::diskFull);
    EXPECT_EQ(app->saveProblem()->path, dataFile("vocab.sqlite").toStdString());
    // No further update is made: flush() writes the change that failed before, so nothing is lost
    // by the full disk.
    EXPECT_TRUE(app->flush());
    EXPECT_FALSE(app->saveProblem());
    // One signal when the problem appears and one when it clears.
    EXPECT_EQ(told, 2);
    app.reset();
    EXPECT_EQ(stored(dataFile("vocab.sqlite"))->progress.nickname, "Hoa");
}

// Saved settings that do not read start afresh and say so until the learner dismisses it.
TEST_F(Startup, UnreadableSettingsAreAResetTheLearnerIsTold) {
    {
        auto app = make();
        app->update([](apptypes::SaveData &s) { s.onboarded = true; });
        ASSERT_TRUE(app->flush());
        EXPECT_FALSE(app->stateReset());
    }
    sqlite3 *db = nullptr;
    sqlite3_open(dataFile("vocab.sqlite").toUtf8().constData(), &db);
    // A lone bracket is not valid JSON. Only the saved value is damaged, the database around it
    // stays sound.
    sqlite3_exec(db, "UPDATE meta SET value='[' WHERE key='save'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto app = make();
    EXPECT_TRUE(app->stateReset());
    EXPECT_FALSE(app->save().onboarded);
    // A reset state and a store problem are reported separately: this store opens and takes
    // writes, so only stateReset() is set.
    EXPECT_FALSE(app->saveProblem());
    app->dismissStateReset();
    EXPECT_FALSE(app->stateReset());
}

TEST_F(Startup, TheTelemetryQueueKeepsItsNewest200) {
    QJsonArray records;
    for (int i = 0; i < 250; ++i)
        records.append(QJsonObject{{"id", QString::number(i)},
                                   {"device_hash", "h"},
                                   {"event", "session_start"},
                                   {"platform", "linux"},
                                   {"app_version", "0.3.0"},
                                   {"at", i}});
    writeFile(dataFile("funnel-queue.json"), QJsonDocument(records).toJson());
    // With this variable set no session_start is queued, which would leave the queue without the
    // record checked at its end.
    qunsetenv("XCTestConfigurationFilePath");
    auto app = make();
    const auto &queue = app->funnel().queue();
    ASSERT_EQ(queue.size(), 200u); // 199 kept and this start's session_start
    // 250 stored records and one new make 251, so the oldest 51, ids 0 to 50, are dropped. Id 51
    // is then first, id 249 sits at index 198 and the new record at index 199.
    EXPECT_EQ(queue.front().id, "51");
    EXPECT_EQ(queue[198].id, "249");
    EXPECT_EQ(queue.back().event, "session_start");
    EXPECT_EQ(queue.back().app_version, "0.3.0");
    EXPECT_EQ(queue.back().at, static_cast<std::int64_t>(now));
    // The record carries a hash of the device id, not the id itself, and it must match the hash of
    // the id in the current save.
    EXPECT_EQ(queue.back().device_hash,
              kqprogress::FunnelTracker::hashDevice(QString::fromStdString(app->save().deviceID))
                  .toStdString());
    EXPECT_EQ(queue.back().device_hash.size(), 32u);
    // The shortened queue is in the file as soon as creation returns; no flush() is needed for it.
    const auto file = QJsonDocument::fromJson(readFile(dataFile("funnel-queue.json"))).array();
    EXPECT_EQ(file.size(), 200);
}

TEST_F(Startup, UnderATestHostNoSessionStartIsQueued) {
    // The environment belongs to the whole process, so the variable is removed again right after
    // creation, before anything is checked.
    qputenv("XCTestConfigurationFilePath", "1");
    auto app = make();
    qunsetenv("XCTestConfigurationFilePath");
    EXPECT_TRUE(app->funnel().queue().empty());
}

TEST_F(Startup, TheDefaultFolderTurnsAutomaticFullScreenOffOnce) {
    qunsetenv("XCTestConfigurationFilePath");
    // Sends the default data folder into the temporary directory, so the test does not touch the
    // data of the user running it.
    qputenv("XDG_DATA_HOME", dir.filePath("xdg").toUtf8());
    auto o = options();
    // Without a given folder the coordinator picks the default one, and only then is the
    // full-screen flag used.
    o.dir.reset();
    {
        // The options are passed without being moved from, because the second start below needs
        // the same ones.
        auto app = app::AppCoordinator::create(o);
        EXPECT_EQ(app->dataDir(), QDir(dir.filePath("xdg")).filePath("Quenwick"));
        EXPECT_TRUE(defaults->value("qw.autoFullscreenDefaultOffV1").toBool());
        EXPECT_FALSE(app->save().prefs.autoFullscreen);
        // Stands for a learner who turns full screen back on after the one-time change; the next
        // start has to respect that.
        app->update([](apptypes::SaveData &s) { s.prefs.autoFullscreen = true; });
        EXPECT_TRUE(app->flush());
    }
    auto again = app::AppCoordinator::create(o);
    EXPECT_TRUE(again->save().prefs.autoFullscreen); // the flag is set: not turned off again
}

TEST_F(Startup, CatalogsAndKnownItems) {
    auto app = make();
    ASSERT_TRUE(app->catalog());
    const auto &catalogs = app->skillCatalogs();
    for (auto skill :
         {apptypes::Skill::reading, apptypes::Skill::listening, apptypes::Skill::prompt,
          apptypes::Skill::grammar, apptypes::Skill::writing}) {
        // Names the skill in a failure message, since the same check runs for each one in the
        // loop.
        SCOPED_TRACE(std::string(apptypes::Skill(skill).rawValue()));
        EXPECT_TRUE(catalogs.contains(skill));
    }
    // The writing catalog lists its own lessons, then the main catalog's.
    const auto &writing = catalogs.at(apptypes::Skill::writing).lessons;
    // Has to hold before the last lessons are compared: the writing list contains the main
    // catalog's lessons at its end, so it cannot be shorter.
    ASSERT_GE(writing.size(), app->catalog()->lessons.size());
    EXPECT_EQ(writing.back(), app->catalog()->lessons.back());
    EXPECT_FALSE(app->promptBilingual().empty());
    EXPECT_FALSE(app->items().empty());
    EXPECT_TRUE(app->absorbedLessons().empty()); // nothing learnt yet
    ASSERT_TRUE(app->sample());
    for (const auto &item : app->sample()->allPackItems())
        EXPECT_TRUE(app->items().contains(item.ref.toStdString())) << item.ref.toStdString();
}

TEST_F(Startup, WithoutReadersOnlyTheSampleRemains) {
    auto o = options();
    // This folder is never created, so no reader can be loaded from it.
    o.packs = dir.filePath("no-packs");
    auto app = app::AppCoordinator::create(o);
    EXPECT_TRUE(app->readers().empty());
    EXPECT_FALSE(app->catalog());
    // Grammar is the one skill whose catalog does not need the packs.
    EXPECT_EQ(app->skillCatalogs().size(), 1u);
    EXPECT_TRUE(app->skillCatalogs().contains(apptypes::Skill::grammar));
    EXPECT_TRUE(app->promptBilingual().empty());
    EXPECT_FALSE(app->items().empty());
}

} // namespace

namespace {

// The program reads the store while its window opens: the state comes in later, and a change
// made meanwhile waits for it instead of landing on the blank state.
TEST_F(Startup, ALaterLoadKeepsTheStoredStateAndWaitsForIt) {
    std::string device;
    {
        auto app = make();
        device = app->save().deviceID;
        app->update([](apptypes::SaveData &s) {
            s.onboarded = true;
            s.progress.memory["t1-1"].n = 4;
        });
        EXPECT_TRUE(app->flush());
    }
    auto o = options();
    o.loadLater = true;
    auto app = app::AppCoordinator::create(o);
    EXPECT_FALSE(app->loaded()); // the event loop has not taken it in yet
    // The right screen is known before the state is in, so a returning learner does not see the
    // welcome in the meantime.
    EXPECT_EQ(app->screen(), app::Screen::main());
    int loadedSignals = 0;
    QObject::connect(app.get(), &app::AppCoordinator::loadedChanged, [&] { ++loadedSignals; });
    // Waiting lets the event loop run, which is what brings the loaded state in.
    EXPECT_TRUE(testsupport::waitUntil([&] { return app->loaded(); }));
    EXPECT_EQ(loadedSignals, 1);
    EXPECT_EQ(app->save().deviceID, device);
    EXPECT_EQ(app->save().progress.memory.at("t1-1").n, 4);
    EXPECT_EQ(app->screen(), app::Screen::main());

    // A change before the state is in lands on the stored state.
    app.reset();
    auto third = app::AppCoordinator::create(o);
    third->update([](apptypes::SaveData &s) { s.progress.nickname = "Lan"; });
    // True right after update(), with no event loop in between: the change forces the load to
    // finish first.
    EXPECT_TRUE(third->loaded());
    EXPECT_EQ(third->save().deviceID, device);
    EXPECT_EQ(third->save().progress.memory.at("t1-1").n, 4);
    EXPECT_TRUE(third->flush());
    const auto onDisk = stored(dataFile("vocab.sqlite"));
    ASSERT_TRUE(onDisk);
    // The new nickname and the old memory are both on disk, so the change was added to the stored
    // state and did not replace it.
    EXPECT_EQ(onDisk->progress.nickname, "Lan");
    EXPECT_EQ(onDisk->progress.memory.at("t1-1").n, 4);
}

TEST_F(Startup, ALaterLoadOfANewLearnerStartsAtTheWelcome) {
    auto o = options();
    o.loadLater = true;
    auto app = app::AppCoordinator::create(o);
    EXPECT_EQ(app->screen(), app::Screen::welcome()); // no store yet: a new learner
    EXPECT_TRUE(testsupport::waitUntil([&] { return app->loaded(); }));
    EXPECT_EQ(app->screen(), app::Screen::welcome());
    // The blank state gets its device id once the load has finished, also when there was no store
    // to read.
    EXPECT_FALSE(app->save().deviceID.empty());
    EXPECT_TRUE(QFileInfo::exists(dataFile("vocab.sqlite")));
}

} // namespace

namespace {

// The program holds the load until its window has painted: the store is not even read before
// that, a change made meanwhile reads it at once and lands on it, and a coordinator that never
// took its state closes cleanly.
TEST_F(Startup, AHeldLoadStartsWhenTakenOrWhenTheStateIsNeeded) {
    auto o = options();
    o.loadLater = true;
    o.holdLoaded = true;
    {
        auto app = app::AppCoordinator::create(o);
        // Gives a load that was not held back its chance to run, so the checks below show that
        // holding really stops it.
        QCoreApplication::processEvents();
        EXPECT_FALSE(app->loaded());
        EXPECT_FALSE(QFileInfo::exists(dataFile("vocab.sqlite"))) << "the store was read early";
        int loadedSignals = 0;
        QObject::connect(app.get(), &app::AppCoordinator::loadedChanged, [&] { ++loadedSignals; });
        app->takeLoaded();
        EXPECT_TRUE(testsupport::waitUntil([&] { return app->loaded(); }));
        EXPECT_EQ(loadedSignals, 1);
        EXPECT_TRUE(QFileInfo::exists(dataFile("vocab.sqlite")));
        app->update([](apptypes::SaveData &s) { s.progress.nickname = "Lan"; });
        EXPECT_TRUE(app->flush());
    }
    {
        auto app = app::AppCoordinator::create(o);
        app->update([](apptypes::SaveData &s) { s.progress.memory["t1-1"].n = 4; });
        EXPECT_TRUE(app->loaded());
        // The nickname comes from the first block's store, which shows that update() loaded it
        // before applying the change.
        EXPECT_EQ(app->save().progress.nickname, "Lan");
        app->takeLoaded(); // the state is in already: nothing more happens
        EXPECT_TRUE(app->flush());
    }
    const auto onDisk = stored(dataFile("vocab.sqlite"));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->progress.nickname, "Lan");
    EXPECT_EQ(onDisk->progress.memory.at("t1-1").n, 4);
    { auto neverTaken = app::AppCoordinator::create(o); }
}

} // namespace
