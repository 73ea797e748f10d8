/*
 * Types lessons through a coordinator and a study host, then checks that what a second coordinator
 * finds on disk equals the first one's memory. openLesson builds both objects, step feeds one
 * input and fires the timers, and flush pushes waiting changes out before a comparison. One test
 * locks the database for part of a lesson; another never flushes and polls the disk instead.
 */
#include "CoordinatorFixture.h"

#include <QThread>
#include <sqlite3.h>

#include "App/StudyHost/StudyHost.h"
#include "Learner/LocalDB/LocalDB.h"
#include "QWCore/Records.h"
#include "support/ManualTimers.h"
#include "support/ScriptedLearner.h"

using apptypes::Skill;
using coordinatortest::CoordinatorFixture;

namespace {

// A second connection that holds the store's write lock while it lives: every write of the
// coordinator fails as on a locked database.
struct WriteLock {
    sqlite3 *db = nullptr;
    explicit WriteLock(const QString &path) {
        sqlite3_open(path.toUtf8().constData(), &db);
        // IMMEDIATE takes the write lock at once. A plain BEGIN would put it off until the first
        // write, which never comes here, and the store would stay writable.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    ~WriteLock() {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// Counts the logged turns over a read-only connection of its own. It gives -1 when the table
// cannot be read, which matches no record count.
long long turnLogRows(const QString &path) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM attempt_record", -1, &st, nullptr);
    const long long n = st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

struct RoundTrip : CoordinatorFixture {
    testsupport::ManualTimers timers;
    std::shared_ptr<app::AppCoordinator> app;
    std::shared_ptr<studyhost::StudyHost> host;

    app::AppCoordinator::Options fastOptions() {
        auto o = options();
        // The short busy timeout makes a write on a locked database fail quickly, and the short
        // retry delay brings the next try soon after.
        o.storeBusyTimeoutMs = 20;
        o.writeRetryMs = 20;
        return o;
    }

    void openLesson(const std::string &unit) {
        app = app::AppCoordinator::create(fastOptions());
        app->open(unit, Skill::vocab);
        ASSERT_EQ(app->screen(), app::Screen::typing(unit, Skill::vocab));
        const auto lesson = app->lesson(unit, {}, {}, {}, true);
        ASSERT_TRUE(lesson);
        auto made = studyhost::StudyHost::create(
            studyhost::StudyHost::Roles::of(app), unit, Skill::vocab, "vocab", *lesson,
            [this] { return now; }, timers.scheduler());
        ASSERT_TRUE(made) << made.error().describe();
        host = *made;
    }

    // One answer of a learner who makes a mistake now and then.
    void step(int i) {
        study::StudyStore &store = host->store();
        // The host reads this clock through its callback, so the answers lie 150 ms apart.
        now += 150;
        // Steps 3, 10, 17 and so on send a wrong key, but only while the typing state expects a
        // next key.
        if (i % 7 == 3 && !store.typing().nextKey.empty())
            store.send(qwcore::InputEvent::character("#")); // a wrong key
        else
            store.send(testsupport::nextInput(store.phase(), store.typing()));
        // The timers are manual: work the host has delayed runs only when they are fired here.
        timers.fireAll();
    }

    void typeAll() {
        for (int i = 0; i < 5000 && !host->store().finished(); ++i)
            step(i);
        ASSERT_TRUE(host->store().finished());
    }
};

TEST_F(RoundTrip, ALessonTypedAndFlushedReloadsIdentically) {
    openLesson("U03-v-u1");
    typeAll();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return app->screen() == app::Screen::result("U03-v-u1", Skill::vocab); }));
    EXPECT_TRUE(app->flush());
    const apptypes::SaveData typed = app->save();
    EXPECT_FALSE(typed.progress.memory.empty());
    EXPECT_FALSE(typed.progress.keyConfusions.empty());
    EXPECT_FALSE(typed.masteryHistory.empty());
    ASSERT_EQ(typed.progress.history.size(), 1u);
    EXPECT_TRUE(app->doneSet().contains("vocab:U03-v-u1"));
    EXPECT_GT(host->recordCount(), 0);
    EXPECT_EQ(turnLogRows(dataFile("vocab.sqlite")), host->recordCount());

    // The first coordinator is still open: the second reads what is on disk, not its memory.
    auto second = app::AppCoordinator::create(options());
    EXPECT_EQ(second->save(), typed);
    EXPECT_TRUE(second->doneSet().contains("vocab:U03-v-u1"));
}

TEST_F(RoundTrip, AWriteFailureMidLessonLosesNothing) {
    openLesson("U03-v-u1");
    int i = 0;
    for (; i < 60 && !host->store().finished(); ++i)
        step(i);
    ASSERT_TRUE(app->flush());
    {
        WriteLock lock(dataFile("vocab.sqlite"));
        // The index goes on from the loop above, so up to 140 steps, 60 to 199, fall under the
        // lock.
        for (; i < 200 && !host->store().finished(); ++i)
            step(i);
        EXPECT_FALSE(app->flush()); // the caller hears of it; the changes wait
        app->update([](apptypes::SaveData &s) { s.progress.nickname = "while locked"; });
    }
    typeAll();
    EXPECT_TRUE(app->flush());
    const apptypes::SaveData typed = app->save();
    auto second = app::AppCoordinator::create(options());
    EXPECT_EQ(second->save(), typed);
    EXPECT_EQ(second->save().progress.nickname, "while locked");
    // Equal counts show that the turns typed under the lock were neither dropped nor written twice
    // by a retry.
    EXPECT_EQ(turnLogRows(dataFile("vocab.sqlite")), host->recordCount());
}

TEST_F(RoundTrip, ChangesReachTheDiskWithoutAFlush) {
    app = app::AppCoordinator::create(fastOptions());
    app->update([](apptypes::SaveData &s) { s.progress.nickname = "soon"; });
    // No flush: the writer's thread writes on its own within a moment.
    std::optional<apptypes::SaveData> onDisk;
    // 200 tries with 5 ms of sleep after each give the writer at least a second before the test
    // fails.
    for (int tries = 0; tries < 200; ++tries) {
        localdb::LocalDB reader(dataFile("vocab.sqlite").toStdString());
        onDisk = reader.load().save;
        if (onDisk && onDisk->progress.nickname == "soon")
            break;
        QThread::msleep(5);
    }
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->progress.nickname, "soon");
}

} // namespace
