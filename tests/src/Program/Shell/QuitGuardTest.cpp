/*
 * Checks when the quit guard asks, when it saves the pending round and when it lets the program
 * go. The fixture's tests publish a fake round and give the guard a scripted answer; both write
 * into one log, so the order of asking and saving can be compared. A separate test uses a real
 * store on disk, locked by a second thread, to show that quitting does not block on it and that
 * the queued turns are written afterwards. The last one checks the wording of the warning.
 */
#include "Program/Shell/QuitGuard.h"
#include "ShellFixture.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/FullDisk.h"
#include "support/RawStore.h"

namespace {

using Reason = shell::QuitGuard::Reason;

// Holds the log of what the guard did, the reply its question gets, and the last title asked. The
// callbacks capture this and read `answer` when they are called, so a test may change it after the
// guard is built.
struct QuitGuardTest : shelltest::ShellFixture {
    std::vector<std::string> calls;
    bool answer = false;
    QString askedTitle;

    // Publishes a round at 3 of 8. Its save callback logs itself and clears the round, which is
    // why a later look at pending() tells whether the save ran.
    void pend() {
        appservices::Pending p;
        p.title = "U1";
        p.done = 3;
        p.total = 8;
        p.save = [this] {
            calls.push_back("save");
            app->setPending(std::nullopt); // as the session host does
        };
        app->setPending(p);
    }

    std::unique_ptr<shell::QuitGuard> guard() {
        auto g = std::make_unique<shell::QuitGuard>(app);
        g->setConfirm([this](const appservices::Pending &p, const QString &title, const QString &) {
            // Logs the counts it was handed, as in "ask 3/8", which shows that the guard passes on
            // the pending round itself.
            calls.push_back("ask " + std::to_string(p.done) + "/" + std::to_string(p.total));
            askedTitle = title;
            return answer;
        });
        return g;
    }
};

TEST_F(QuitGuardTest, NothingPendingQuitsWithoutAsking) {
    auto g = guard();
    EXPECT_TRUE(g->quit(Reason::user));
    EXPECT_TRUE(g->quitting());
    EXPECT_TRUE(calls.empty());
}

TEST_F(QuitGuardTest, StayingKeepsTheRoundAndTheProgram) {
    pend();
    auto g = guard();
    answer = false;
    EXPECT_FALSE(g->quit(Reason::user));
    EXPECT_FALSE(g->quitting());
    EXPECT_EQ(calls, (std::vector<std::string>{"ask 3/8"}));
    EXPECT_EQ(askedTitle, QStringLiteral("Thoát Quenwick Grove khi đang làm dở bài?"));
    EXPECT_TRUE(app->pending().has_value());
}

TEST_F(QuitGuardTest, QuittingSavesTheRoundFirst) {
    const struct {
        const char *name;
        Reason reason;
        std::vector<std::string> expected;
    } cases[] = {
        {"Ctrl+Q", Reason::user, {"ask 3/8", "save"}},
        {"relaunch", Reason::relaunch, {"ask 3/8", "save"}},
        {"session end", Reason::sessionEnd, {"save"}}, // never asks
        {"SIGTERM", Reason::signal, {"save"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // The save of the case before cleared the round, so each case needs a new one, along with
        // an empty log and a new guard that is not yet quitting.
        pend();
        auto g = guard();
        answer = true;
        EXPECT_TRUE(g->quit(c.reason));
        EXPECT_EQ(calls, c.expected);
        EXPECT_TRUE(g->quitting());
        EXPECT_FALSE(app->pending().has_value());
    }
}

TEST_F(QuitGuardTest, ClosingTheWindowAsksWithItsOwnTexts) {
    pend();
    auto g = guard();
    answer = false;
    EXPECT_FALSE(g->confirmClose());
    EXPECT_EQ(askedTitle, QStringLiteral("Đóng cửa sổ khi đang làm dở bài?"));
    answer = true;
    EXPECT_TRUE(g->confirmClose());
    // The refused close logs the first "ask" and leaves the round pending; the second close
    // therefore asks again, and saves after the yes.
    EXPECT_EQ(calls, (std::vector<std::string>{"ask 3/8", "ask 3/8", "save"}));
    EXPECT_FALSE(g->quitting()); // closing alone does not quit
}

// "Vẫn thoát" while another program holds the store: the quit ends the event loop without waiting
// for the store (here it would wait two minutes); the last writes follow when the store closes,
// and no turn is lost.
TEST(QuitGuardStore, QuittingWhileAnotherProgramHoldsTheStoreDoesNotWaitForIt) {
    testsupport::FullDisk::install();
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("defaults.ini"), QSettings::IniFormat);
    app::AppCoordinator::Options o;
    o.dir = dir.filePath("data");
    o.defaults = &defaults;
    o.sideFolders = QStringList{dir.filePath("run")};
    o.writeRetryMs = 3'600'000;     // no try of the writer's own meanwhile
    o.storeBusyTimeoutMs = 120'000; // a write waits that long for the holder
    auto app = app::AppCoordinator::create(std::move(o));
    const std::string store = dir.filePath("data/vocab.sqlite").toStdString();
    // Shows that the store is open and takes writes before the trouble begins.
    ASSERT_TRUE(app->flush());
    // The store refuses (the disk is full), then another program takes it.
    testsupport::FullDisk::setFull(true);
    for (const char *ref : {"a", "b", "c"})
        app->appendTurn(apptypes::AttemptRecord{.itemRef = ref, .step = "typeEn", .atMs = 1.7e12});
    // The failed flush leaves the three turns waiting in the coordinator.
    EXPECT_FALSE(app->flush());
    // With space on the disk again, the other program's lock is the only thing left that can hold
    // the writes back.
    testsupport::FullDisk::setFull(false);
    ASSERT_TRUE(app->saveFailing());

    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, quitDone = false, waitedFor = false;
    std::thread holder([&] {
        testsupport::RawStore other(store);
        std::unique_lock lock(mutex);
        // An exclusive transaction keeps other connections from writing until the COMMIT. The flag
        // is set under the mutex, and the main thread goes on only once it is true.
        holding = other.exec("BEGIN EXCLUSIVE") == SQLITE_OK;
        changed.notify_all();
        // A quit that waits for the store is let through after a while, and told.
        waitedFor = !changed.wait_for(lock, std::chrono::seconds(30), [&] { return quitDone; });
        // The wait gives up the mutex while it sleeps, so the main thread can report the quit. It
        // returns false after 30 seconds without that report, which sets waitedFor; this is well
        // below the two-minute busy timeout, so a blocked quit is let through and fails the test.
        other.exec("COMMIT");
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    shell::QuitGuard guard(app);
    bool asked = false;
    // The assignment has the value true, so the callback both notes the question and answers yes.
    guard.setConfirmUnsaved([&](const QString &, const QString &) { return asked = true; });
    EXPECT_TRUE(guard.quit(shell::QuitGuard::Reason::user));
    {
        std::lock_guard lock(mutex);
        quitDone = true;
    }
    changed.notify_all();
    // After the join the thread has committed and ended, so waitedFor can be read without the
    // mutex and the store is free.
    holder.join();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(guard.quitting());
    EXPECT_FALSE(waitedFor) << "the quit waited for the store";

    // Closing writes the turns still waiting. The rows are then read through another connection
    // and compared as a whole list, so a missing or doubled turn fails.
    app->closeStore();
    EXPECT_EQ(testsupport::RawStore(store).column("SELECT item_ref FROM attempt_record"),
              (std::vector<std::string>{"a", "b", "c"}));
}

TEST(QuitGuardWarning, CountsChunks) {
    appservices::Pending p;
    p.done = 2;
    p.total = 9;
    EXPECT_EQ(shell::QuitGuard::warning(p),
              QStringLiteral("Đã làm 2/9 cụm. Tiến độ đã học vẫn được lưu."));
}

} // namespace
