/*
 * Tests the SQLite store of the learner's state against real files in a temporary folder. The
 * state is split over tables: attempts, item memory, the outbox and the mastery log have rows of
 * their own, and the rest is one JSON document in meta under "save". Most tests write through
 * LocalDB, look at or disturb the file through a second raw connection, and then load through a
 * fresh LocalDB to see what really reached the disk. Later tests cover schema versions, patches
 * that name their changes, and turns written together with a patch. The store's log lines are
 * collected in a global that the fixture clears before each test.
 */
#include "Learner/LocalDB/LocalDB.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <functional>
#include <limits>

#include "support/RawStore.h"

using apptypes::Attempt;
using apptypes::Date;
using apptypes::SaveData;
using apptypes::Skill;
using kqtyping::Seen;
using kqtyping::Stat;
using localdb::LocalDB;

namespace {

// A global because Qt's message handler is a plain function pointer and cannot carry the fixture
// with it.
std::vector<std::string> gLog;

void collect(QtMsgType, const QMessageLogContext &, const QString &message) {
    gLog.push_back(message.toStdString());
}

// Both conditions must hold on the same line, so a message from Qt or another module that contains
// the same words does not count.
bool logged(std::string_view part) {
    return std::any_of(gLog.begin(), gLog.end(), [&](const std::string &line) {
        return line.rfind("LocalDB: ", 0) == 0 && line.find(part) != std::string::npos;
    });
}

using Raw = testsupport::RawStore;

// Makes n sightings one second apart with the last at lastAt: stat(3, 1000) has them at 998, 999
// and 1000. With n of 0 the list stays empty.
Stat stat(std::int64_t n, double lastAt) {
    Stat s;
    s.n = n;
    s.m = 2;
    s.d = 0.25;
    s.fluency = 0.5;
    s.lastGrade = "steady";
    for (std::int64_t i = 0; i < n; ++i)
        s.h.push_back(Seen{lastAt - static_cast<double>(n - 1 - i), 2, 1, false});
    return s;
}

Attempt attempt(std::string id, double at, int wpm = 30) {
    return Attempt{.id = std::move(id),
                   .unit = "u1",
                   .skill = Skill::grammar,
                   .wpm = wpm,
                   .acc = 95,
                   .seconds = 61,
                   .at = Date{at},
                   .done = true};
}

// History deliberately out of time order.
SaveData sample() {
    SaveData s;
    s.onboarded = true;
    s.progress.history = {attempt("c", 300.5), attempt("a", 100), attempt("b", 200)};
    s.progress.memory = {{"apple", stat(3, 1000)}, {"w:bank", stat(1, 2000)}, {"ca", stat(5, 10)}};
    s.progress.nickname = "Mít";
    s.progress.baselineCpm = 212.5;
    s.progress.keyConfusions = {{"a→s", 4}};
    s.prefs.rate = 1.25;
    // The fractions here, in the rate, the baseline and one round time show that real numbers are
    // not cut to whole ones on the way through the file.
    s.lastSync = Date{42.5};
    s.dirty = true;
    apptypes::AttemptEvent event;
    event.id = "e1";
    event.ref = "apple";
    event.hint = 2;
    event.at = 1700000000123;
    event.configVersion = "v7";
    s.outbox.push_back(event);
    s.manualMastery = {{"apple", 3}};
    return s;
}

// The journal's side files must go with the database, or a new file at the same path could meet
// the journal of the old one.
void removeStore(const std::string &path) {
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(QString::fromStdString(path + suffix));
}

// Brings an expected state into the order that load returns. The sort is stable, so rounds with
// equal times keep their order. In sample() it turns c, a, b into a, b, c.
SaveData sortedByTime(SaveData s) {
    std::stable_sort(s.progress.history.begin(), s.progress.history.end(),
                     [](const Attempt &a, const Attempt &b) { return a.at < b.at; });
    return s;
}

// Gives each test its own folder and store path, and catches log output for as long as the test
// runs. The store is not opened here, so a test can prepare the file first.
class LocalDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("vocab.sqlite").toStdString();
        gLog.clear();
        // The handler in place before is kept so that TearDown can restore it; otherwise messages
        // of later tests would go on landing in gLog.
        previous = qInstallMessageHandler(collect);
    }
    void TearDown() override { qInstallMessageHandler(previous); }

    // The state as a fresh connection reads it.
    std::optional<SaveData> reload() {
        // A new connection cannot answer from anything the writing one held in memory, so the
        // result is what the file contains. It is also closed again on return.
        LocalDB db(path);
        auto loaded = db.load();
        EXPECT_TRUE(loaded.ok);
        return loaded.save;
    }

    QTemporaryDir dir;
    // Not constant: a test may point it at another folder, and reload then follows.
    std::string path;
    QtMessageHandler previous = nullptr;
};

// With no base to compare against, write stores the full state. An empty log at the end shows that
// an ordinary write and load report nothing.
TEST_F(LocalDBTest, FullWriteLoadsBackWithHistoryInTimeOrder) {
    const SaveData s = sample();
    {
        LocalDB db(path);
        ASSERT_TRUE(db.write(nullptr, s));
    }
    auto loaded = reload();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, sortedByTime(s));
    EXPECT_EQ(Raw(path).column("SELECT count(*) FROM item_stat"), std::vector<std::string>{"3"});
    EXPECT_TRUE(gLog.empty());
}

TEST_F(LocalDBTest, ANewStoreAndItsJournalAreTheOwnersAlone) {
    LocalDB db(path);
    // The store stays open during the checks, because SQLite removes the two side files when the
    // last connection closes cleanly.
    ASSERT_TRUE(db.write(nullptr, sample()));
    for (const char *suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        struct stat st {};
        ASSERT_EQ(::stat((path + suffix).c_str(), &st), 0);
        // The mask keeps all permission bits, including the special ones, so anything beyond read
        // and write for the owner fails.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

// write compares the new state with the base it is given and touches only rows that differ. The
// cost is measured as the growth in SQLite's count of changed rows.
TEST_F(LocalDBTest, WritesOnlyTheRowsThatChanged) {
    struct Case {
        const char *name;
        std::function<void(SaveData &)> change;
        std::int64_t rows;
        // False where the change belongs to the JSON document, whose row is then expected to be
        // rewritten.
        bool saveRowKept = true;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](SaveData &) {}, 0},
        {"history reordered",
         [](SaveData &s) { std::swap(s.progress.history[0], s.progress.history[2]); }, 0},
        {"preferences", [](SaveData &s) { s.prefs.rate = 0.75; }, 1, false},
        {"nickname", [](SaveData &s) { s.progress.nickname.reset(); }, 1, false},
        {"one item's memory", [](SaveData &s) { s.progress.memory["apple"].n = 9; }, 1},
        {"item removed", [](SaveData &s) { s.progress.memory.erase("ca"); }, 1},
        {"item added", [](SaveData &s) { s.progress.memory["zebra"] = stat(1, 5); }, 1},
        {"attempt removed",
         [](SaveData &s) { s.progress.history.erase(s.progress.history.begin()); }, 1},
        {"one field of one attempt", [](SaveData &s) { s.progress.history[1].done = false; }, 1},
        {"memory and history and rest",
         [](SaveData &s) {
             // Three rows: the item apple, the new attempt d, and the document for the dirty flag.
             s.progress.memory["apple"].m = 4;
             s.progress.history.push_back(attempt("d", 50));
             s.dirty = false;
         },
         3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        removeStore(path);
        const SaveData before = sample();
        SaveData after = before;
        c.change(after);
        {
            LocalDB db(path);
            ASSERT_TRUE(db.write(nullptr, before));
            // Read before the second write, so the comparison below shows that the document's text
            // was left untouched, not merely replaced by an equal row count.
            const std::string saveRow = Raw(path).column("SELECT value FROM meta")[0];
            // The count runs over the life of the connection, so the rows of the first full write
            // have to be subtracted.
            const auto start = db.totalChanges();
            ASSERT_TRUE(db.write(&before, after));
            EXPECT_EQ(db.totalChanges() - start, c.rows);
            if (c.saveRowKept) {
                EXPECT_EQ(Raw(path).column("SELECT value FROM meta")[0], saveRow);
            }
        }
        EXPECT_EQ(reload(), sortedByTime(after));
    }
}

// An ID is a key in the table, so the two rounds called x share one row and the later one (25 at
// time 11) is what it holds. Writing that same round changes nothing; writing the earlier one (20
// at time 10) changes one row. Comparing with the earlier round would get both cases wrong.
TEST_F(LocalDBTest, RepeatedIdInOldHistoryComparesThroughTheLaterRound) {
    SaveData old = sample();
    old.progress.history = {attempt("x", 10, 20), attempt("x", 11, 25)};
    LocalDB db(path);
    ASSERT_TRUE(db.write(nullptr, old));
    for (auto [wpm, at, rows] : {std::tuple{25, 11.0, 0}, std::tuple{20, 10.0, 1}}) {
        SaveData now = old;
        now.progress.history = {attempt("x", at, wpm)};
        const auto start = db.totalChanges();
        ASSERT_TRUE(db.write(&old, now));
        EXPECT_EQ(db.totalChanges() - start, rows) << wpm;
    }
}

// One bad row must not cost the learner the others: load skips it, counts it in the log and still
// succeeds. The run with 6000 extra items shows that the threaded path treats bad rows the same
// way.
TEST_F(LocalDBTest, LoadLeavesOutRowsThatDoNotRead) {
    // A large memory is read on several threads.
    for (const int extra : {0, 6000}) {
        SCOPED_TRACE(extra);
        removeStore(path);
        gLog.clear();
        SaveData s = sample();
        for (int i = 0; i < extra; ++i)
            s.progress.memory["extra-" + std::to_string(i)] = stat(i % 7, 1000.0 + i);
        {
            LocalDB db(path);
            ASSERT_TRUE(db.write(nullptr, s));
        }
        // A sighting's typing time past 32 bits is refused, as the engine refuses it.
        const std::string wide = R"({"n":1,"m":1,"d":0,"h":[{"at":1,"hint":0,"errs":0,)"
                                 R"("skipped":false,"ms":2147483648}]})";
        Raw raw(path);
        // Puts in one attempt with an unknown skill and three item rows that do not read. The
        // UPDATE finds a row only in the large run, which is why the log must count 4 there and 3
        // in the small one.
        ASSERT_EQ(raw.exec("INSERT INTO attempt VALUES('bad','u','Vocab',1,1,1,5,1);"
                           "INSERT INTO item_stat VALUES('junk','{\"n\":1}');"
                           "INSERT INTO item_stat VALUES('text','not json');"
                           "INSERT INTO item_stat VALUES('wide','" +
                           wide +
                           "');"
                           "UPDATE item_stat SET data='[' WHERE ref='extra-3000';"),
                  SQLITE_OK);
        // The damaged item is expected to be gone from the result; in the small run this removes
        // nothing.
        s.progress.memory.erase("extra-3000");
        LocalDB db(path);
        auto loaded = db.load();
        ASSERT_TRUE(loaded.ok && loaded.save);
        EXPECT_EQ(*loaded.save, sortedByTime(s));
        EXPECT_TRUE(logged(extra ? "4 item memory rows" : "3 item memory rows"));
        EXPECT_TRUE(logged("1 attempt rows with an unknown skill"));
        // Rows left out stay in the file as they were when the state is written again.
        SaveData changed = *loaded.save;
        changed.progress.memory.erase("apple");
        changed.progress.memory["pear"] = stat(2, 50);
        // The skipped rows are in neither the base nor the new state, so the comparison gives no
        // reason to delete them. Only apple goes and pear comes.
        ASSERT_TRUE(db.write(&*loaded.save, changed));
        EXPECT_EQ(raw.column("SELECT data FROM item_stat WHERE ref='wide'"),
                  std::vector<std::string>{wide});
        EXPECT_EQ(raw.column("SELECT ref FROM item_stat WHERE ref IN ('apple', 'pear', 'text') "
                             "ORDER BY ref"),
                  (std::vector<std::string>{"pear", "text"}));
    }
}

// The meta row marks that a state was saved. Without it load reports success with no state, which
// a caller must keep apart from a failed read.
TEST_F(LocalDBTest, RowsWithoutASaveRowLoadAsNothing) {
    {
        LocalDB db(path);
        ASSERT_TRUE(db.write(nullptr, sample()));
    }
    ASSERT_EQ(Raw(path).exec("DELETE FROM meta"), SQLITE_OK);
    LocalDB db(path);
    auto loaded = db.load();
    EXPECT_TRUE(loaded.ok);
    EXPECT_FALSE(loaded.save);
}

// Loading moves a copy of the unreadable text to a key of its own before anything else happens.
// The write that follows replaces the save row, and the old text must still be there afterwards.
TEST_F(LocalDBTest, UnreadableSaveRowIsSetAsideBeforeItIsOverwritten) {
    const std::string broken = "{\"progress\": {\"history\": [{\"skill\": \"Vocab\"}]}}";
    {
        LocalDB db(path);
        ASSERT_TRUE(db.write(nullptr, sample()));
    }
    Raw(path).exec("UPDATE meta SET value='" + broken + "' WHERE key='save'");
    LocalDB db(path);
    auto loaded = db.load();
    ASSERT_TRUE(loaded.ok && loaded.save);
    EXPECT_FALSE(loaded.save->onboarded); // fresh state
    ASSERT_TRUE(db.write(nullptr, *loaded.save));
    Raw raw(path);
    auto keys = raw.column("SELECT key FROM meta WHERE key LIKE 'save-unreadable-%'");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(raw.column("SELECT value FROM meta WHERE key='" + keys[0] + "'"),
              std::vector<std::string>{broken});
    // One log line has to name the key under which the text was kept, so that it can be found;
    // more than one would mean it was reported twice.
    EXPECT_EQ(
        std::count_if(gLog.begin(), gLog.end(),
                      [&](const std::string &l) { return l.find(keys[0]) != std::string::npos; }),
        1);
}

// Two turns, one with the optional grade and self rating and one without, to show that unset
// values are stored as NULL and not as zero or empty text.
TEST_F(LocalDBTest, AppendStoresOneTurnPerRow) {
    apptypes::AttemptRecord plain;
    plain.itemRef = "apple";
    plain.step = "typeEn";
    plain.atMs = 1.5e12;
    plain.hint = 2;
    plain.errs = 3;
    plain.typingMs = 812.5;
    plain.configVersion = "v7";
    plain.device = "D1";
    apptypes::AttemptRecord rated = plain;
    rated.step = "selfRate";
    rated.grade = "agree";
    rated.selfRate = 4;
    rated.skipped = true;
    {
        LocalDB db(path);
        ASSERT_TRUE(db.append(plain));
        ASSERT_TRUE(db.append(rated));
    }
    // In SQL, joining anything to NULL gives NULL, so the two optional columns go through ifnull;
    // without it the first row would come back as nothing at all.
    EXPECT_EQ(
        Raw(path).column("SELECT item_ref||'|'||step||'|'||at_ms||'|'||hint||'|'||errs||'|'||"
                         "skipped||'|'||typing_ms||'|'||ifnull(grade,'<null>')||'|'||"
                         "ifnull(self_rate,'<null>')||'|'||config_version||'|'||device "
                         "FROM attempt_record ORDER BY id"),
        (std::vector<std::string>{"apple|typeEn|1500000000000.0|2|3|0|812.5|<null>|<null>|v7|D1",
                                  "apple|selfRate|1500000000000.0|2|3|1|812.5|agree|4|v7|D1"}));
}

// A write that fails partway leaves every row as it was and says so; the caller's next write
// against its last good base then stores everything.
TEST_F(LocalDBTest, FailedWriteChangesNothing) {
    const SaveData base = sample();
    struct Case {
        const char *name;
        std::function<void(SaveData &)> change;
        // Left empty where the state itself is the cause of the failure.
        const char *trigger; // SQL run on a second connection before the write
        const char *message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The trigger rejects only the item boom, so other rows of the same write have a chance to go
    // in first and must then be rolled back. The remaining cases put a number that is not finite
    // into a different part of the state each time.
    const std::vector<Case> cases = {
        {"statement fails late", [](SaveData &s) { s.progress.memory["boom"] = stat(1, 1); },
         "CREATE TRIGGER t BEFORE INSERT ON item_stat WHEN NEW.ref='boom' "
         "BEGIN SELECT RAISE(ABORT,'injected'); END",
         "injected"},
        {"memory not finite", [&](SaveData &s) { s.progress.memory["apple"].d = nan; }, "",
         "\"apple\" holds a number that is not finite"},
        {"sighting not finite", [&](SaveData &s) { s.progress.memory["ca"].h[0].at = inf; }, "",
         "not finite"},
        {"baseline not finite", [&](SaveData &s) { s.progress.baselineCpm = inf; }, "",
         "saved state holds a number that is not finite"},
        {"round time not finite",
         [&](SaveData &s) { s.progress.history.push_back(attempt("z", nan)); }, "",
         "not a finite number"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        removeStore(path);
        gLog.clear();
        SaveData now = base;
        now.progress.history.push_back(attempt("new", 400)); // written before the failure
        now.prefs.rate = 2.0;
        c.change(now);
        {
            LocalDB db(path);
            ASSERT_TRUE(db.write(nullptr, base));
            // Running an empty text is no error in SQLite, so the cases without a trigger pass
            // through here as well.
            ASSERT_EQ(Raw(path).exec(c.trigger), SQLITE_OK);
            EXPECT_FALSE(db.write(&base, now));
            EXPECT_TRUE(logged(c.message));
            EXPECT_EQ(reload(), sortedByTime(base));
            // Takes the obstacle away so that the retry below can succeed.
            Raw(path).exec("DROP TRIGGER IF EXISTS t");
            // These states still hold the number that was refused, so a retry could only fail
            // again.
            if (std::string(c.trigger).empty())
                continue;
            // The base still describes the file, because the failed write left nothing behind. If
            // part of it had stayed, this comparison would skip or repeat rows.
            ASSERT_TRUE(db.write(&base, now));
        }
        EXPECT_EQ(reload(), sortedByTime(now));
    }
}

// Opening such a file does not throw. The store logs the problem, and from then on each of load,
// write and append reports failure without touching the file.
TEST_F(LocalDBTest, FileThatIsNotADatabaseReportsFailureAndStaysAsItIs) {
    const QByteArray text = "hello, this is a note and not a database, long enough to be read\n";
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Repeated to well past the 100 bytes of an SQLite header, so that SQLite judges the
        // content and does not take the file for an empty one.
        f.write(text.repeated(20));
    }
    LocalDB db(path);
    EXPECT_TRUE(logged("not a database"));
    EXPECT_FALSE(db.load().ok);
    EXPECT_FALSE(db.write(nullptr, sample()));
    EXPECT_FALSE(db.append(apptypes::AttemptRecord{}));
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text.repeated(20));
}

// The constructor throws when the file cannot be opened, while LocalDB::open returns the same
// failure as a value, with the exception carried in its detail.
TEST_F(LocalDBTest, OpenFailureThrows) {
    EXPECT_THROW(LocalDB(dir.filePath("missing/folder/vocab.sqlite").toStdString()),
                 localdb::OpenError);
    const auto opened = LocalDB::open(dir.filePath("missing/folder/vocab.sqlite").toStdString());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, foundation::ErrorKind::Io);
    EXPECT_EQ(opened.error().text, "unable to open database file");
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // detail fails the check cleanly.
    EXPECT_NE(std::any_cast<localdb::OpenError>(&opened.error().detail), nullptr);
    EXPECT_TRUE(LocalDB::open(path));
    EXPECT_TRUE(logged("unable to open"));
}

TEST_F(LocalDBTest, WriteLockHeldElsewhereFailsAfterTheBusyTimeout) {
    const SaveData base = sample();
    SaveData now = base;
    now.prefs.rate = 0.5;
    // A short busy timeout, so that the refused write gives up quickly instead of holding up the
    // test.
    LocalDB db(path, 100);
    ASSERT_TRUE(db.write(nullptr, base));
    {
        Raw other(path);
        // Takes the write lock at once, without having to change a row first.
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        EXPECT_FALSE(db.write(&base, now));
        EXPECT_TRUE(logged("database is locked"));
        other.exec("ROLLBACK");
    }
    EXPECT_EQ(reload(), sortedByTime(base));
    // The same connection works again once the lock is released: the earlier failure must not
    // leave a transaction open on it.
    ASSERT_TRUE(db.write(&base, now));
    EXPECT_EQ(reload(), sortedByTime(now));
}

// Runs `body` in a child process without the right to write the file (root ignores file
// modes, so the child drops to an unprivileged user). Returns the child's exit code.
int runUnprivileged(const std::function<int()> &body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The group is changed before the user, since after giving up root the process may no
        // longer change its group. 90 sets this failure apart from the body's own codes.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(90);
        // _exit skips the cleanup that the parent will do itself, such as removing the temporary
        // folder, which the child holds only as a copy.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // 99 stands for a child that did not exit by itself, for example after a crash.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(LocalDBTest, ReadOnlyFileReportsFailureAndKeepsItsState) {
    const SaveData base = sample();
    {
        LocalDB db(path);
        ASSERT_TRUE(db.write(nullptr, base));
    }
    // The temporary folder belongs to its owner alone, so it is opened to others first. Without
    // that the child could not reach the file, and the test would measure the folder's rights
    // instead of the file's.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::ReadOther);
    const int code = runUnprivileged([&] {
        // This clears only the child's copy of the log; what it finds there reaches the parent
        // through the exit code.
        gLog.clear();
        LocalDB db(path);
        SaveData now = base;
        now.prefs.rate = 0.5;
        if (db.write(&base, now))
            return 1;
        // Which message appears depends on whether the open or the write is the step that fails,
        // so each wording is accepted.
        if (!logged("readonly") && !logged("read-only") && !logged("unable to open"))
            return 2;
        return 0;
    });
    EXPECT_EQ(code, 0);
    // The parent needs its rights back to open the store in the ordinary way for the last check.
    QFile::setPermissions(QString::fromStdString(path), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(reload(), sortedByTime(base));
}

// A folder that cannot be written (here a read-only mount) with the side files of a crash still
// beside the store: the store is read with what the crash left committed, and is read-only, so
// that no write is tried and failed for the whole run.
TEST_F(LocalDBTest, AStoreInAReadOnlyFolderIsReadOnlyWhateverLiesBesideIt) {
    const QString folder = dir.filePath("mount");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string at = folder.toStdString();
    // Mounting takes a privilege that many test environments lack, so the test is skipped there
    // and does not fail.
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
        GTEST_SKIP() << "no right to mount a tmpfs here";
    // Unmounts on each way out of the test, including a failed assertion, so that the temporary
    // folder can be removed. The store further down is declared later and so is closed first; the
    // lazy unmount also copes with a file still in use.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{at};
    // Sends the rest of the test to the mounted folder, in place of the path that SetUp chose.
    path = at + "/vocab.sqlite";
    const SaveData base = sample();
    SaveData now = base;
    now.progress.nickname = "after the crash";
    {
        LocalDB db(path);
        ASSERT_TRUE(db.write(nullptr, base));
    }
    // The first store is closed by now, so no SQLite connection is carried across the fork, which
    // SQLite does not allow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LocalDB db(path);
        _exit(db.write(&base, now) ? 0 : 1); // no close: the journal's side files stay
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (const char *side : {"-wal", "-shm"})
        ASSERT_TRUE(QFile::exists(QString::fromStdString(path + side))) << side;
    // Read-only for the whole mount, which holds even for root, unlike file modes.
    ASSERT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    LocalDB db(path);
    EXPECT_TRUE(db.readOnly());
    // Being read-only has several possible causes; these two checks rule out a file from a newer
    // program and a reported disk problem.
    EXPECT_FALSE(db.newer());
    EXPECT_EQ(db.diskProblem(), 0);
    const auto loaded = db.load();
    EXPECT_TRUE(loaded.ok);
    // The nickname was set only by the child that exited without closing, so finding it shows that
    // the journal was read as well as the main file.
    EXPECT_EQ(loaded.save, sortedByTime(now));
    SaveData later = now;
    later.prefs.rate = 0.5;
    EXPECT_FALSE(db.write(&now, later));
    EXPECT_EQ(LocalDB::failureOf(db.lastCode()), LocalDB::Failure::cannotWrite);
}

// ---- Schema version

// The tables as the program wrote them before the file carried a schema version.
constexpr const char *kUnversionedSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE attempt(id TEXT PRIMARY KEY, unit TEXT NOT NULL, skill TEXT NOT NULL,"
    " wpm INTEGER NOT NULL, acc INTEGER NOT NULL, seconds INTEGER NOT NULL, at REAL NOT NULL,"
    " done INTEGER NOT NULL);"
    "CREATE TABLE item_stat(ref TEXT PRIMARY KEY, data TEXT NOT NULL);"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE attempt_record(id INTEGER PRIMARY KEY AUTOINCREMENT, item_ref TEXT NOT NULL,"
    " step TEXT NOT NULL, at_ms REAL NOT NULL, hint INTEGER NOT NULL, errs INTEGER NOT NULL,"
    " skipped INTEGER NOT NULL, typing_ms REAL NOT NULL, grade TEXT, self_rate INTEGER,"
    " config_version TEXT NOT NULL, device TEXT NOT NULL);"
    "INSERT INTO attempt VALUES('a','u1','grammar',30,95,61,100.0,1);"
    "INSERT INTO attempt_record(item_ref,step,at_ms,hint,errs,skipped,typing_ms,config_version,"
    "device) VALUES('apple','typeEn',1.5e12,2,0,0,800.0,'v7','D1');";

// An empty result also stands for a file that did not open, so a test should check that its first
// reading is not empty before comparing.
QByteArray fileBytes(const std::string &path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::int64_t userVersion(const std::string &path) {
    return std::stoll(Raw(path).column("PRAGMA user_version").at(0));
}

// Adds files in the layout from before schema versions, built by hand through a raw connection so
// that the code under test has no part in making them.
class LocalDBSchemaTest : public LocalDBTest {
protected:
    // A file as the program left it before versions, with one history row and one turn.
    void makeUnversioned(std::int64_t version = 0) {
        Raw raw(path);
        ASSERT_EQ(raw.exec(kUnversionedSchema), SQLITE_OK);
        // The stamp can be set to any number over the same old tables, which lets a test pose as a
        // file of a later version.
        ASSERT_EQ(raw.exec("PRAGMA user_version=" + std::to_string(version)), SQLITE_OK);
    }
    // A file's version is the number of steps it has been through, so an up-to-date file carries
    // the length of the list.
    const std::int64_t current = static_cast<std::int64_t>(LocalDB::migrations().size());
};

// Opening alone brings the file up to date. The old attempt and turn must still be there, and a
// new turn must fit into the table beside the old one.
TEST_F(LocalDBSchemaTest, FileWithoutAVersionIsBroughtUpToDateAndKeepsItsRows) {
    makeUnversioned();
    {
        LocalDB db(path);
        EXPECT_FALSE(db.readOnly());
        const auto loaded = db.load();
        EXPECT_TRUE(loaded.ok);
        EXPECT_TRUE(db.append(apptypes::AttemptRecord{.itemRef = "pear", .step = "quiz"}));
    }
    EXPECT_EQ(userVersion(path), current);
    EXPECT_EQ(Raw(path).column("SELECT id FROM attempt"), std::vector<std::string>{"a"});
    EXPECT_EQ(Raw(path).column("SELECT item_ref FROM attempt_record ORDER BY id"),
              (std::vector<std::string>{"apple", "pear"}));

    // A new file gets the same version.
    removeStore(path);
    { LocalDB db(path); }
    EXPECT_EQ(userVersion(path), current);
}

TEST_F(LocalDBSchemaTest, FileFromANewerProgramIsReadButNeverWritten) {
    // One past the last step known here, as a later program would leave it.
    makeUnversioned(current + 1);
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    {
        LocalDB db(path);
        EXPECT_TRUE(db.readOnly());
        EXPECT_TRUE(logged("newer than this program"));
        EXPECT_TRUE(db.load().ok);
        // Cleared before each refused call, so the message found next can only have come from that
        // call.
        gLog.clear();
        EXPECT_FALSE(db.write(nullptr, sample()));
        EXPECT_TRUE(logged("read-only"));
        gLog.clear();
        EXPECT_FALSE(db.append(apptypes::AttemptRecord{.itemRef = "pear", .step = "quiz"}));
        EXPECT_TRUE(logged("read-only"));
    }
    // The bytes are compared after the store is closed, so a change made on opening, reading or
    // closing would show as well.
    EXPECT_EQ(fileBytes(path), before);
}

// Every step runs in one transaction: a failing later step undoes the earlier ones too.
TEST_F(LocalDBSchemaTest, FailingStepLeavesTheFileAsItWas) {
    makeUnversioned();
    const QByteArray before = fileBytes(path);
    // The first step is the real one. The second creates a table and only then fails on a missing
    // one, so there is finished work from both steps to undo.
    const std::vector<std::string_view> steps{
        LocalDB::migrations()[0], "CREATE TABLE account(id TEXT); INSERT INTO nowhere VALUES(1);"};
    {
        LocalDB db(path, steps);
        EXPECT_TRUE(logged("schema step from version 1 failed"));
        // A store whose schema could not be brought up to date serves nothing, not even reading,
        // since its tables may not match what the code expects.
        EXPECT_FALSE(db.load().ok);
        EXPECT_FALSE(db.write(nullptr, sample()));
        EXPECT_FALSE(db.append(apptypes::AttemptRecord{.itemRef = "pear", .step = "quiz"}));
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(userVersion(path), 0);
    EXPECT_TRUE(Raw(path).column("SELECT name FROM sqlite_master WHERE name='account'").empty());
}

// SQLite stores NaN as NULL, and an infinite time makes no sense in a turn, so both are refused
// before a row is written.
TEST_F(LocalDBTest, AppendRefusesTimesThatAreNotFinite) {
    struct Case {
        const char *name;
        double atMs;
        double typingMs;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{"turn time NaN", nan, 10},
                          {"typing time infinite", 1e12, inf},
                          {"typing time -infinite", 1e12, -inf}};
    LocalDB db(path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gLog.clear();
        apptypes::AttemptRecord r{.itemRef = "apple", .step = "typeEn"};
        r.atMs = c.atMs;
        r.typingMs = c.typingMs;
        EXPECT_FALSE(db.append(r));
        EXPECT_TRUE(logged("not a finite number"));
    }
    EXPECT_TRUE(Raw(path).column("SELECT id FROM attempt_record").empty());
}

} // namespace

// ---- Lists in tables of their own

masteryv2::MasteryLogEntry logEntry(const std::string &id, double at) {
    // The numbers after the date are fixed, so entries differ only by ID and time.
    return {id, Date{at}, 1, 2, "0 lỗi", false};
}

apptypes::AttemptEvent event(const std::string &id) {
    return {id, "apple", 2, 0, false, 1700000000000, std::string("v7")};
}

// A state with an outbox and a mastery history, as the program kept them in the save document.
SaveData withLists() {
    SaveData s;
    s.onboarded = true;
    s.progress.history = {attempt("a", 100)};
    s.outbox = {event("e1"), event("e2"), event("e3")};
    // In the state the lists run from newest to oldest, while the table numbers its rows from
    // oldest to newest; the tests below rely on both orders.
    s.masteryHistory = {{"apple", {logEntry("l3", 30), logEntry("l2", 20), logEntry("l1", 10)}},
                        {"w:bank", {logEntry("m1", 5)}}};
    return s;
}

// At version 1 the document still holds both lists. Opening moves them to tables of their own, and
// loading puts them back into an equal state.
TEST_F(LocalDBSchemaTest, ListsLeaveTheSaveDocumentWithoutLoss) {
    makeUnversioned(1);
    const SaveData before = withLists();
    ASSERT_EQ(Raw(path).exec("INSERT INTO meta VALUES('save','" + apptypes::encode(before) + "')"),
              SQLITE_OK);
    // The attempt in withLists() has the same fields as the row that the old schema text inserts,
    // so the whole states can be compared.
    EXPECT_EQ(reload(), before);
    EXPECT_EQ(userVersion(path), current);
    Raw raw(path);
    const std::string document = raw.column("SELECT value FROM meta WHERE key='save'").at(0);
    EXPECT_EQ(document.find("\"outbox\""), std::string::npos);
    EXPECT_EQ(document.find("\"masteryHistory\""), std::string::npos);
    EXPECT_EQ(raw.column("SELECT json_extract(data,'$.id') FROM outbox ORDER BY seq"),
              (std::vector<std::string>{"e1", "e2", "e3"}));
    // l3, l2, l1 in the document become l1, l2, l3 by seq, so a later entry can simply be added at
    // the end.
    EXPECT_EQ(raw.column("SELECT json_extract(data,'$.id') FROM mastery_log ORDER BY seq"),
              (std::vector<std::string>{"l1", "l2", "l3", "m1"}));
}

// The step that splits the document must not throw away what it cannot understand. It lets the
// file reach the current version and leaves the text to load, which sets it aside and starts
// afresh.
TEST_F(LocalDBSchemaTest, ASaveDocumentThatDoesNotReadIsLeftForLoadingToSetAside) {
    // Not JSON; and a mastery history with an entry that is not a list, which must not be lost.
    SaveData lists = withLists();
    lists.masteryHistory.clear();
    nlohmann::json misshapen = nlohmann::json::parse(apptypes::encode(lists));
    misshapen["masteryHistory"] = {{"apple", nlohmann::json::array()}, {"pear", 5}};
    for (const std::string &document : {std::string("{\"outbox\": ["), misshapen.dump()}) {
        SCOPED_TRACE(document);
        removeStore(path);
        makeUnversioned(1);
        Raw(path).exec("DELETE FROM meta");
        ASSERT_EQ(Raw(path).exec("INSERT INTO meta VALUES('save','" + document + "')"), SQLITE_OK);
        LocalDB db(path);
        const auto loaded = db.load();
        ASSERT_TRUE(loaded.ok && loaded.save);
        EXPECT_FALSE(loaded.save->onboarded);
        EXPECT_EQ(userVersion(path), current);
        const auto kept =
            Raw(path).column("SELECT value FROM meta WHERE key LIKE 'save-unreadable-%'");
        ASSERT_EQ(kept.size(), 1u);
        // The short text is looked for whole. For the long one it is enough that the misshapen
        // entry survived, which is the part a careless split would lose.
        EXPECT_NE(kept[0].find(document.size() < 20 ? document : "\"pear\":5"), std::string::npos);
    }
}

// A patch writes the rows of what it names and nothing else: a turn's write is a handful of rows,
// whatever the size of the state.
TEST_F(LocalDBTest, APatchWritesOnlyTheRowsItNames) {
    SaveData base = withLists();
    for (int i = 0; i < 300; ++i)
        base.progress.memory["item-" + std::to_string(i)] = stat(3, 1000.0 + i);
    struct Case {
        const char *name;
        // Each change edits the state and the patch side by side; the state is what the file
        // should hold afterwards.
        std::function<void(SaveData &, localdb::SavePatch &)> change;
        std::int64_t rows;
    };
    const std::vector<Case> cases = {
        {"a turn",
         [](SaveData &s, localdb::SavePatch &p) {
             s.progress.memory["item-7"].n = 9;
             p.memory["item-7"] = s.progress.memory["item-7"];
             auto &log = s.masteryHistory["apple"];
             log.insert(log.begin(), logEntry("l4", 40));
             log.pop_back(); // the oldest leaves
             p.masteryHistory["apple"] = log;
             p.outboxAdded = {event("e4")};
             // Counted from the front of the outbox, so dropping one here matches the pop_front on
             // the state below.
             p.outboxDropped = 1;
             s.outbox.push_back(event("e4"));
             s.outbox.pop_front();
             s.dirty = true;
             p.document = s;
         },
         // item, log entry added and one removed, event added and one removed, document
         6},
        {"named but unchanged",
         [](SaveData &s, localdb::SavePatch &p) {
             // Naming a part is not enough to rewrite it: the values equal what was written, so no
             // row changes.
             p.memory["item-3"] = s.progress.memory["item-3"];
             p.masteryHistory["apple"] = s.masteryHistory["apple"];
             p.document = s;
         },
         0},
        {"item and its history gone",
         [](SaveData &s, localdb::SavePatch &p) {
             s.progress.memory.erase("item-1");
             s.masteryHistory.erase("apple");
             // A name with no value means remove. One item row and the three log rows of apple
             // make the 4.
             p.memory["item-1"] = std::nullopt;
             p.masteryHistory["apple"] = std::nullopt;
         },
         4},
        {"history rewritten in another order",
         [](SaveData &s, localdb::SavePatch &p) {
             auto &log = s.masteryHistory["apple"];
             std::swap(log[0], log[2]);
             p.masteryHistory["apple"] = log;
         },
         // l3 is kept; l2 and l1 go and come back newer
         4},
        {"whole outbox replaced",
         [](SaveData &s, localdb::SavePatch &p) {
             s.outbox = {event("e2"), event("x")};
             // Replaces the list as a whole instead of adding and dropping: three old rows go and
             // two new ones come, 5 in all, although e2 is in both lists.
             p.outbox = s.outbox;
         },
         5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        removeStore(path);
        SaveData now = base;
        localdb::SavePatch patch;
        c.change(now, patch);
        {
            LocalDB db(path);
            ASSERT_TRUE(db.write(nullptr, base));
            const auto start = db.totalChanges();
            // The record of what the file holds, against which the patch is compared. It has to
            // match the last successful write.
            const auto written = localdb::WrittenState::of(base);
            ASSERT_TRUE(db.writeOver(&written, patch));
            EXPECT_EQ(db.totalChanges() - start, c.rows);
        }
        EXPECT_EQ(reload(), sortedByTime(now));
    }
}

// A table of this version that went missing is made again at the next open, and the store
// takes writes and turns again; the rows of the other tables stay.
TEST_F(LocalDBSchemaTest, EveryOpenMakesAMissingTableOfThisVersionAgain) {
    const apptypes::AttemptRecord turn{.itemRef = "pear", .step = "quiz"};
    // One table is dropped at a time, so each has to be made again on its own while the others
    // keep their rows.
    for (const char *table :
         {"attempt_record", "outbox", "mastery_log", "item_stat", "attempt", "meta"}) {
        SCOPED_TRACE(table);
        removeStore(path);
        SaveData written = sample();
        // sample() has no mastery history, so one entry is added to give that table something to
        // hold too.
        written.masteryHistory["apple"] = {masteryv2::MasteryLogEntry{}};
        {
            LocalDB db(path);
            ASSERT_TRUE(db.write(nullptr, written));
        }
        ASSERT_EQ(Raw(path).exec(std::string("DROP TABLE ") + table), SQLITE_OK);
        LocalDB db(path);
        const auto loaded = db.load();
        // With meta gone there is no saved state to return, yet the load itself still counts as a
        // success.
        EXPECT_TRUE(loaded.ok);
        EXPECT_TRUE(db.append(turn));
        // A full write with no base, because the rows of the dropped table are gone and a
        // comparison with the old state would not put them back.
        EXPECT_TRUE(db.write(nullptr, written));
        // Just the one turn added here: write stores the state and does not touch the turns.
        EXPECT_EQ(Raw(path).column("SELECT item_ref FROM attempt_record"),
                  std::vector<std::string>{"pear"});
        EXPECT_EQ(reload(), sortedByTime(written));
        EXPECT_EQ(userVersion(path), current);
    }
}

// The same unreadable "save" row is kept aside once, however often the program starts; each
// start says the state was not read. A different unreadable text is kept as well.
TEST_F(LocalDBTest, AnUnreadableSaveRowIsKeptAsideOnceOverManyStarts) {
    {
        LocalDB db(path);
        ASSERT_TRUE(db.write(nullptr, sample()));
    }
    // Damages the save row, then opens and loads the store the given number of times without
    // writing. The bad text therefore stays in place and meets load again at each start.
    const auto keysAfterStarts = [&](const std::string &text, int starts) {
        Raw(path).exec("UPDATE meta SET value='" + text + "' WHERE key='save'");
        for (int i = 0; i < starts; ++i) {
            LocalDB db(path);
            const auto loaded = db.load();
            EXPECT_TRUE(loaded.ok);
            EXPECT_TRUE(loaded.saveUnreadable);
            EXPECT_FALSE(loaded.save->onboarded);
        }
        return Raw(path).column("SELECT value FROM meta WHERE key LIKE 'save-unreadable-%' "
                                "ORDER BY key");
    };
    EXPECT_EQ(keysAfterStarts("{not json", 3), std::vector<std::string>{"{not json"});
    // The text kept earlier is still there beside the new one, and two more starts with the same
    // text add no second copy.
    EXPECT_EQ(keysAfterStarts("[1, 2", 2), (std::vector<std::string>{"{not json", "[1, 2"}));
    {
        LocalDB db(path);
        // A full write replaces the damaged row, so the next load no longer reports it.
        ASSERT_TRUE(db.write(nullptr, sample()));
        EXPECT_FALSE(db.load().saveUnreadable);
    }
}

// Turns and a patch go in one transaction: a refused turn keeps the good ones and the patch out
// as well, and says it was refused; a lock held elsewhere fails without a refusal.
TEST_F(LocalDBTest, TurnsAndAPatchAreWrittenTogetherOrNotAtAll) {
    const SaveData base = sample();
    localdb::SavePatch patch;
    patch.memory["pear"] = stat(2, 50);
    const apptypes::AttemptRecord good{.itemRef = "apple", .step = "typeEn", .atMs = 1.5e12};
    apptypes::AttemptRecord poisoned = good;
    poisoned.atMs = std::numeric_limits<double>::quiet_NaN();
    const auto turnRows = [&] { return Raw(path).column("SELECT item_ref FROM attempt_record"); };

    LocalDB db(path, 100);
    ASSERT_TRUE(db.write(nullptr, base));
    const auto written = localdb::WrittenState::of(base);
    // The bad turn stands between two good ones, so one good turn comes before the failure and has
    // to be undone with it.
    const std::vector<apptypes::AttemptRecord> withPoison{good, poisoned, good};
    EXPECT_FALSE(db.writeOver(&written, patch, withPoison));
    // refused() tells the caller that the data itself was turned down and the same call would fail
    // again. The locked case below leaves it false, since trying later can succeed.
    EXPECT_TRUE(db.refused());
    EXPECT_NE(db.lastError().find("not a finite number"), std::string::npos);
    EXPECT_TRUE(turnRows().empty());
    EXPECT_EQ(reload(), sortedByTime(base));

    {
        Raw other(path);
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
        const std::vector<apptypes::AttemptRecord> goodOnes{good, good};
        EXPECT_FALSE(db.writeOver(&written, patch, goodOnes));
        EXPECT_FALSE(db.refused());
        other.exec("ROLLBACK");
    }
    const std::vector<apptypes::AttemptRecord> goodOnes{good, good};
    // The same base and patch as in the two failed calls still fit, because neither of them
    // changed the file.
    ASSERT_TRUE(db.writeOver(&written, patch, goodOnes));
    EXPECT_EQ(turnRows(), (std::vector<std::string>{"apple", "apple"}));
    SaveData now = base;
    now.progress.memory["pear"] = stat(2, 50);
    EXPECT_EQ(reload(), sortedByTime(now));

    // A table gone under a running store refuses what it would hold.
    ASSERT_EQ(Raw(path).exec("DROP TABLE attempt_record"), SQLITE_OK);
    EXPECT_FALSE(db.append(good));
    EXPECT_TRUE(db.refused());
}
