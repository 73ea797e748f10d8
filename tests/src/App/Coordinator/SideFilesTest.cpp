// Side files read back as outside input: a file the writer kept while the disk refused, then
// damaged, cut, emptied, given wrong types, numbers that are not finite or that no writer makes,
// nesting without end, a size over the cap, or replaced by something that is not a regular file;
// another store's file; a stale one; copies under other names. Whatever reads is carried to the
// store once, what does not is counted (or told as uncounted) and its file kept aside where logout
// leaves it, and a second start finds nothing more to say. The room kept for the file is never
// written through a link and is read when a stopped writer left a batch in it; a stop ends a read
// inside a long line.
#include "App/Coordinator/SaveWriter.h"
#include "App/Coordinator/SideFileFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Learner/LocalDB/LocalDB.h"
#include "support/EventLoop.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/RawStore.h"

namespace sidefilestest {

using app::SaveWriter;
using apptypes::AttemptRecord;
using apptypes::SaveData;
using localdb::LocalDB;
using localdb::SavePatch;
using testsupport::FullDisk;

constexpr int kTurns = 10;

AttemptRecord turn(int i, double typingMs = 420) {
    return AttemptRecord{.itemRef = "t" + std::to_string(i),
                         .step = "typeEn",
                         .atMs = 1.7e12 + i,
                         .typingMs = typingMs};
}

using testsupport::readBytes;
using testsupport::writeBytes;

// The lines of a side file, and the file made of them again.
QList<QByteArray> lines(const QString &path) {
    return readBytes(path).split('\n');
}
void writeLines(const QString &path, const QList<QByteArray> &lines) {
    writeBytes(path, lines.join('\n'));
}

struct SideFiles : ::testing::Test {
    QTemporaryDir dir;
    std::string store;
    QString run, cache;

    void SetUp() override {
        FullDisk::install();
        FullDisk::setFull(false);
        ASSERT_TRUE(dir.isValid());
        store = dir.filePath("vocab.sqlite").toStdString();
        run = dir.filePath("run");
        cache = dir.filePath("cache");
        freshStore();
    }
    // A store of an onboarded learner, and no side files.
    void freshStore() {
        for (const char *end : {"", "-wal", "-shm"})
            QFile::remove(QString::fromStdString(store) + end);
        QDir(run).removeRecursively();
        QDir(cache).removeRecursively();
        SaveData base;
        base.onboarded = true;
        apptypes::AttemptEvent event;
        event.id = "e1";
        event.ref = "apple";
        event.at = 5;
        base.outbox.push_back(event);
        LocalDB db(store);
        ASSERT_TRUE(db.write(nullptr, base));
    }
    void TearDown() override { FullDisk::setFull(false); }

    std::vector<std::string> folders() const { return {run.toStdString(), cache.toStdString()}; }
    // The room kept in the cache folder, with `withRoom`.
    bool withRoom = false;
    static constexpr std::size_t kRoomBytes = std::size_t(64) << 10;
    QString roomPath() const { return QDir(cache).filePath(app::sidefile::roomName(store)); }
    SaveWriter::Options options() const {
        SaveWriter::Options o;
        o.retryMs = 20;
        o.sideFolders = folders();
        o.sessionFolder = run.toStdString();
        if (withRoom) {
            o.roomFolder = cache.toStdString();
            o.roomBytes = kRoomBytes;
        }
        o.storePath = store;
        o.setAsidePath = dir.filePath(SaveWriter::kSetAsideFile).toStdString();
        return o;
    }
    SaveData load() const { return *LocalDB(store).load().save; }

    // `turns` and a change of the item "apple" kept at the close of a writer on a full disk:
    // the path of the copy in the first folder.
    QString keep(const std::vector<AttemptRecord> &turns) {
        SaveWriter w(std::make_unique<LocalDB>(store), load(), options());
        FullDisk::setFull(true);
        for (const AttemptRecord &t : turns)
            w.append(t);
        SavePatch p;
        p.memory["apple"] = kqtyping::update(std::nullopt, 0, 0, false, 100);
        w.submit(std::move(p));
        EXPECT_FALSE(w.flush());
        const std::string kept = w.close();
        FullDisk::setFull(false);
        EXPECT_FALSE(kept.empty());
        return QString::fromStdString(kept);
    }
    QString keepTurns() {
        std::vector<AttemptRecord> turns;
        for (int i = 0; i < kTurns; ++i)
            turns.push_back(turn(i));
        return keep(turns);
    }

    app::SideFiles readBack() const {
        return app::readSideFiles({folders(), run.toStdString(), store});
    }
    // Reads the side files, carries what read to a writer and writes it, as a start does.
    app::SideFiles carry() {
        app::SideFiles read = readBack();
        SaveWriter w(std::make_unique<LocalDB>(store), load(), options());
        for (app::SideBatch &b : read.batches)
            w.carry(std::move(b));
        EXPECT_TRUE(w.flush());
        return read;
    }
    std::size_t storedBatches() const {
        return testsupport::RawStore(store)
            .column("SELECT key FROM meta WHERE key LIKE 'batch:%'")
            .size();
    }
    std::vector<std::string> storedTurns() const {
        return testsupport::RawStore(store).column("SELECT item_ref FROM attempt_record");
    }
    QStringList filesIn(const QString &folder, const QString &pattern) const {
        return QDir(folder).entryList({pattern}, QDir::Files | QDir::System);
    }
};

// Each kind of damage loses only what it touches; the store gets every turn that reads, the
// count of the others is told with the folder where the file is kept, and the next read finds
// nothing (the file was moved aside, not left to warn at every start).
TEST_F(SideFiles, WhatReadsIsCarriedAndWhatDoesNotIsCountedAndKeptAsideOnce) {
    struct Case {
        const char *name;
        std::function<void(const QString &kept, const QString &copy)> damage;
        std::size_t stored; // turns that reach the store
        std::size_t lost;   // turns told as lost
        bool told;          // a loss is told at all
    };
    const auto onBoth = [](std::function<void(const QString &)> f) {
        return [f](const QString &kept, const QString &copy) {
            f(kept);
            f(copy);
        };
    };
    const std::vector<Case> cases{
        {"intact", [](const QString &, const QString &) {}, kTurns, 0, false},
        // Forty bytes overwritten inside the fourth turn, in every copy.
        {"damaged", onBoth([](const QString &p) {
             QList<QByteArray> l = lines(p);
             l[5].replace(10, 40, QByteArray(40, '#'));
             writeLines(p, l);
         }),
         kTurns - 1, 1, true},
        {"cut in half", onBoth([](const QString &p) {
             const QByteArray b = readBytes(p);
             writeBytes(p, b.left(b.size() / 2));
         }),
         0, 0, true}, // counts checked below: what the first half holds
        {"empty", onBoth([](const QString &p) { writeBytes(p, {}); }), 0, 0, true},
        {"wrong types", onBoth([](const QString &p) {
             QList<QByteArray> l = lines(p);
             l[2].replace("\"hint\":0", "\"hint\":\"none\"");
             l[3].replace("\"itemRef\":\"t1\"", "\"itemRef\":[1]");
             l[1] = "{\"part\":{\"memory\":{\"apple\":{\"n\":\"many\"}}}}";
             writeLines(p, l);
         }),
         kTurns - 2, 2, true},
        // "NaN" reads (and the store sets that turn aside); a number out of range does not.
        {"numbers as text and out of range", onBoth([](const QString &p) {
             QList<QByteArray> l = lines(p);
             l[2].replace("\"typingMs\":420.0", "\"typingMs\":1e400");
             l[3].replace("\"typingMs\":420.0", "\"typingMs\":\"NaN\"");
             writeLines(p, l);
         }),
         kTurns - 2, 1, true},
        {"nested without end", onBoth([](const QString &p) {
             QList<QByteArray> l = lines(p);
             l[4] = QByteArray(4 << 20, '[');
             writeLines(p, l);
         }),
         kTurns - 1, 1, true},
        {"over the cap", onBoth([](const QString &p) {
             ASSERT_EQ(::truncate(QFile::encodeName(p).constData(), app::sidefile::kCap + 1), 0);
         }),
         0, kTurns, true},
        {"a link to an endless device", onBoth([](const QString &p) {
             QFile::remove(p);
             ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(p).constData()), 0);
         }),
         0, 0, true},
        {"a pipe", onBoth([](const QString &p) {
             QFile::remove(p);
             ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
         }),
         0, 0, true},
        {"another store's", onBoth([this](const QString &p) {
             QByteArray b = readBytes(p);
             b.replace(QByteArray::fromStdString(store), "/elsewhere/vocab.sqlite");
             writeBytes(p, b);
         }),
         0, kTurns, true},
        // A writer that had no room for every turn says how many it left out.
        {"turns left out by the writer", onBoth([](const QString &p) {
             QList<QByteArray> l = lines(p);
             l[0].replace("\"turns\":10", "\"turns\":10,\"lost\":7");
             writeLines(p, l);
         }),
         kTurns, 7, true},
        // The copy in the other folder reads whole: nothing is lost.
        {"a damaged copy beside a good one",
         [](const QString &kept, const QString &) {
             QByteArray b = readBytes(kept);
             writeBytes(kept, b.left(b.size() / 3));
         },
         kTurns, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshStore();
        const QString kept = keepTurns();
        const QString copy = QDir(cache).filePath(QFileInfo(kept).fileName());
        ASSERT_TRUE(QFileInfo::exists(copy));
        // How many whole turn lines the first half holds, for the cut.
        std::size_t halfTurns = 0;
        {
            const QByteArray half = readBytes(kept).left(readBytes(kept).size() / 2);
            halfTurns = std::size_t(half.count("\n{\"turn\""));
            if (!half.endsWith('\n') && half.lastIndexOf("\n{\"turn\"") >= 0)
                --halfTurns; // the last one is cut
        }
        c.damage(kept, copy);

        const app::SideFiles read = carry();
        const bool cut = std::string(c.name) == "cut in half";
        const std::size_t stored = cut ? halfTurns : c.stored;
        EXPECT_EQ(storedTurns().size(), stored);
        EXPECT_EQ(read.lost, c.told);
        EXPECT_EQ(read.lostTurns, cut ? kTurns - halfTurns : c.lost);
        const bool keptAside = c.told && c.stored < std::size_t(kTurns);
        if (keptAside) {
            EXPECT_EQ(read.keptIn, cache.toStdString()); // not the folder logout removes
            EXPECT_EQ(filesIn(run, "*.unreadable").size(), 1)
                << filesIn(run, "*").join(' ').toStdString();
        } else {
            EXPECT_TRUE(filesIn(run, "*").isEmpty());
            EXPECT_TRUE(filesIn(cache, "*").isEmpty());
        }
        const bool changeRead = stored > 0 && std::string(c.name) != "wrong types";
        EXPECT_EQ(load().progress.memory.count("apple"), changeRead ? 1u : 0u);

        // Handled once: nothing left to read or to tell.
        const app::SideFiles again = readBack();
        EXPECT_TRUE(again.batches.empty());
        EXPECT_FALSE(again.lost);
        EXPECT_EQ(storedTurns().size(), stored);
        LocalDB(store).load(); // the store still reads
    }
}

// A batch the store took already (a copy laid back after a crash before its removal) has its
// files removed without a word, however its copies read.
TEST_F(SideFiles, AStaleBatchGoesWithoutAWord) {
    const QString kept = keepTurns();
    const QByteArray whole = readBytes(kept);
    carry();
    ASSERT_EQ(storedTurns().size(), std::size_t(kTurns));
    writeBytes(kept, whole);
    writeBytes(QDir(cache).filePath(QFileInfo(kept).fileName()), whole.left(whole.size() / 2));
    const app::SideFiles read =
        app::readSideFiles({folders(), run.toStdString(), store,
                            [&](const std::string &id) { return LocalDB(store).hasBatch(id); }});
    EXPECT_TRUE(read.batches.empty());
    EXPECT_FALSE(read.lost);
    EXPECT_TRUE(filesIn(run, "*").isEmpty());
    EXPECT_TRUE(filesIn(cache, "*").isEmpty());
}

// Whatever the writer keeps reads back: a turn whose times are not finite does not take the
// good turns beside it down, and reaches the next writer as it was (which sets it aside).
TEST_F(SideFiles, TurnsWithNumbersThatAreNotFiniteReadBackBesideTheGoodOnes) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<AttemptRecord> turns{
        turn(0),       turn(1, std::numeric_limits<double>::quiet_NaN()),
        turn(2),       turn(3, inf),
        turn(4, -inf), turn(5)};
    turns[5].atMs = inf;
    keep(turns);
    const app::SideFiles read = readBack();
    EXPECT_FALSE(read.lost);
    ASSERT_EQ(read.batches.size(), 1u);
    ASSERT_EQ(read.batches[0].turns.size(), turns.size());
    EXPECT_TRUE(std::isnan(read.batches[0].turns[1].typingMs));
    EXPECT_EQ(read.batches[0].turns[3].typingMs, inf);
    EXPECT_EQ(read.batches[0].turns[4].typingMs, -inf);
    EXPECT_EQ(read.batches[0].turns[5].atMs, inf);
    carry();
    EXPECT_EQ(storedTurns(), (std::vector<std::string>{"t0", "t2"}));
}

// A batch is known by the id in its header: copies of its file under other names (a file
// manager's copy, a restored backup) are the same batch, and a turn the store holds already, or
// that a file holds twice, is stored once.
TEST_F(SideFiles, ABatchIsStoredOnceWhateverItsFilesAreCalled) {
    const auto copyBeside = [](const QString &p, const QString &end) {
        QFile::copy(p, p.chopped(int(strlen(".json"))) + end);
    };
    struct Case {
        const char *name;
        std::function<void(const QString &kept, const QString &copy)> prepare;
        std::size_t batches; // batch ids the store records
        bool told;           // a loss is told
        bool uncounted;      // and it cannot be counted
    };
    const std::vector<Case> cases{
        {"copies under other names",
         [&](const QString &kept, const QString &copy) {
             for (const QString &p : {kept, copy}) {
                 copyBeside(p, " (copy).json");
                 copyBeside(p, ".1.json");
             }
         },
         1, false, false},
        {"a turn line twice",
         [](const QString &kept, const QString &copy) {
             for (const QString &p : {kept, copy}) {
                 QList<QByteArray> l = lines(p);
                 l.insert(5, l[3]);
                 writeLines(p, l);
             }
         },
         1, false, false},
        // The same file laid back under another name once its batch is in the store, its header
        // spoilt so that nothing names the batch: its turns are not stored again.
        {"a copy with no header after its batch was stored",
         [this](const QString &kept, const QString &) {
             const QByteArray bytes = readBytes(kept);
             carry();
             QList<QByteArray> l = bytes.split('\n');
             l[0] = "{\"id\":";
             writeLines(QDir(run).filePath(app::sidefile::prefix(store) + "restored.json"), l);
         },
         2, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshStore();
        const QString kept = keepTurns();
        c.prepare(kept, QDir(cache).filePath(QFileInfo(kept).fileName()));
        const app::SideFiles read = carry();
        std::vector<std::string> expected;
        for (int i = 0; i < kTurns; ++i)
            expected.push_back("t" + std::to_string(i));
        EXPECT_EQ(storedTurns(), expected);
        EXPECT_EQ(storedBatches(), c.batches);
        EXPECT_EQ(read.lost, c.told);
        EXPECT_EQ(read.uncounted, c.uncounted);
        EXPECT_TRUE(filesIn(run, "*.json").isEmpty()) << filesIn(run, "*").join(' ').toStdString();
        EXPECT_TRUE(filesIn(cache, "*.json").isEmpty());
    }
}

// Numbers no writer makes are refused with the line that holds them: a header that does not
// read leaves the loss uncounted (never "1 turn", never a negative or impossible count), a turn
// the engine could not have made is not stored, and a part that would drop the outbox is not
// laid.
TEST_F(SideFiles, NumbersNoWriterMakesAreRefusedAndNeverCounted) {
    const auto header = [](const QString &from, const QString &to) {
        return [from, to](QList<QByteArray> &l) {
            l[0] = QString::fromUtf8(l[0]).replace(QRegularExpression(from), to).toUtf8();
        };
    };
    const auto turnLine = [](int line, const QByteArray &from, const QByteArray &to) {
        return [=](QList<QByteArray> &l) { l[line].replace(from, to); };
    };
    struct Case {
        const char *name;
        std::function<void(QList<QByteArray> &)> edit;
        std::size_t stored;
        std::optional<std::size_t> lost; // none: told as uncounted
    };
    const std::vector<Case> cases{
        {"turns -1", header("\"turns\":10", "\"turns\":-1"), kTurns, std::nullopt},
        {"lost -7", header("\"turns\":10", "\"turns\":10,\"lost\":-7"), kTurns, std::nullopt},
        {"turns 2^63", header("\"turns\":10", "\"turns\":9223372036854775808"), kTurns,
         std::nullopt},
        {"turns 1e300", header("\"turns\":10", "\"turns\":1e300"), kTurns, std::nullopt},
        {"parts -1", header("\"parts\":1", "\"parts\":-1"), kTurns, std::nullopt},
        {"at 1e300", header("\"at\":\\d+", "\"at\":1e300"), kTurns, std::nullopt},
        {"a header that does not read", [](QList<QByteArray> &l) { l[0] = "{\"id\":\"x\""; },
         kTurns, std::nullopt},
        {"hint 1e300", turnLine(2, "\"hint\":0", "\"hint\":1e300"), kTurns - 1, 1},
        {"turns the engine does not make",
         [](QList<QByteArray> &l) {
             l[2].replace("\"hint\":0", "\"hint\":-7");
             l[3].replace("\"errs\":0", "\"errs\":-3");
             l[4].replace("\"selfRate\":null", "\"selfRate\":99");
             l[5].replace("\"itemRef\":\"t3\"", "\"itemRef\":\"\"");
         },
         kTurns - 4, 4},
        {"outboxDropped -1",
         [](QList<QByteArray> &l) { l[1] = "{\"part\":{\"outboxDropped\":-1}}"; }, kTurns, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshStore();
        const QString kept = keepTurns();
        for (const QString &p : {kept, QDir(cache).filePath(QFileInfo(kept).fileName())}) {
            QList<QByteArray> l = lines(p);
            ASSERT_TRUE(l[1].startsWith("{\"part\"") && l[2].startsWith("{\"turn\""));
            c.edit(l);
            writeLines(p, l);
        }
        const app::SideFiles read = carry();
        EXPECT_EQ(storedTurns().size(), c.stored);
        EXPECT_TRUE(read.lost);
        EXPECT_EQ(read.uncounted, !c.lost);
        EXPECT_EQ(read.lostTurns, c.lost.value_or(0));
        EXPECT_EQ(load().outbox.size(), 1u);
    }
}

// A damaged batch kept only in the folder the session's end removes is kept in one that
// outlives it too, and that is the folder the learner is told.
TEST_F(SideFiles, ADamagedBatchIsKeptWhereItOutlivesTheSession) {
    const QString kept = keepTurns();
    QFile::remove(QDir(cache).filePath(QFileInfo(kept).fileName()));
    QList<QByteArray> l = lines(kept);
    l[4] = "{\"turn\":";
    writeLines(kept, l);
    const app::SideFiles read = carry();
    EXPECT_EQ(storedTurns().size(), std::size_t(kTurns - 1));
    EXPECT_EQ(read.lostTurns, 1u);
    EXPECT_EQ(read.keptIn, cache.toStdString());
    EXPECT_EQ(readBytes(QDir(cache).filePath(QFileInfo(kept).fileName() + ".unreadable")),
              l.join('\n'));
}

// The room kept for the side file is opened as strictly as side files are read: a link, a
// second name of another file or a folder in its place is moved aside and a room made anew, so
// that nothing is ever written through it, and the batch still reaches the room's folder.
TEST_F(SideFiles, TheRoomIsNeverWrittenThroughALink) {
    const QString notes = dir.filePath("notes.txt");
    struct Case {
        const char *name;
        std::function<void(const QByteArray &room)> make;
    };
    const std::vector<Case> cases{
        {"a link",
         [&](const QByteArray &room) {
             ASSERT_EQ(::symlink(QFile::encodeName(notes).constData(), room.constData()), 0);
         }},
        {"a second name",
         [&](const QByteArray &room) {
             ASSERT_EQ(::link(QFile::encodeName(notes).constData(), room.constData()), 0);
         }},
        {"a folder", [](const QByteArray &room) { ASSERT_EQ(::mkdir(room.constData(), 0700), 0); }},
    };
    withRoom = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshStore();
        writeBytes(notes, "the learner's own notes\n");
        ASSERT_TRUE(QDir().mkpath(cache));
        c.make(QFile::encodeName(roomPath()));
        const QString kept = keepTurns();
        EXPECT_EQ(readBytes(notes), "the learner's own notes\n");
        // A second name of a file of this user is only removed (the file keeps its own name);
        // anything else is moved aside.
        EXPECT_EQ(QFileInfo::exists(roomPath() + ".unreadable"),
                  std::string(c.name) != "a second name");
        // The copy in the cache folder is the room, written over in place: it keeps its size.
        const QString inRoom = QDir(cache).filePath(QFileInfo(kept).fileName());
        EXPECT_EQ(QFileInfo(inRoom).size(), qint64(kRoomBytes));
        QFile::remove(kept); // logout
        const app::SideFiles read = carry();
        EXPECT_FALSE(read.lost);
        EXPECT_EQ(storedTurns().size(), std::size_t(kTurns));
        EXPECT_EQ(readBytes(notes), "the learner's own notes\n");
    }
}

// A writer stopped between writing its batch over the room and naming it (a logout's SIGKILL)
// leaves the batch under the room's name: the next start reads it as a side file before the
// room is kept again, and keeps a blank room once it is stored.
TEST_F(SideFiles, ARoomHoldingABatchIsReadBeforeItIsKeptAgain) {
    withRoom = true;
    const QString kept = keepTurns();
    const QString inRoom = QDir(cache).filePath(QFileInfo(kept).fileName());
    ASSERT_TRUE(QFile::rename(inRoom, roomPath()));
    QFile::remove(kept); // logout
    // The next writer starts, and keeps its room, before the side files are read.
    SaveWriter w(std::make_unique<LocalDB>(store), load(), options());
    w.append(turn(100));
    ASSERT_TRUE(w.flush());
    app::SideFiles read = readBack();
    EXPECT_FALSE(read.lost);
    ASSERT_EQ(read.batches.size(), 1u);
    w.carry(std::move(read.batches[0]));
    ASSERT_TRUE(w.flush());
    EXPECT_EQ(storedTurns().size(), std::size_t(kTurns + 1));
    EXPECT_EQ(load().progress.memory.count("apple"), 1u);
    // The blank room follows on the writer's thread once the flush was told.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return readBytes(roomPath()) == QByteArray(int(kRoomBytes), ' '); }, 10000));
    EXPECT_TRUE(filesIn(cache, "*.json").isEmpty());
}

// Snapshot backups made with hard links (`cp -al` of the folder) between starts: each start
// keeps one room of its own and moves nothing aside, the backups keep theirs, and a room an
// earlier start moved aside is removed when it holds no batch and read when it holds one. A room
// that holds a batch and has a second name is read and stored all the same.
TEST_F(SideFiles, SnapshotsMadeWithHardLinksPileUpNoRoomsAndHideNoBatch) {
    withRoom = true;
    const auto start = [&] {
        SaveWriter w(std::make_unique<LocalDB>(store), load(), options());
        app::SideFiles read = readBack();
        for (app::SideBatch &b : read.batches)
            w.carry(std::move(b));
        w.append(turn(1000 + int(storedTurns().size())));
        EXPECT_TRUE(w.flush());
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return QFileInfo(roomPath()).size() == qint64(kRoomBytes); }, 10000));
        return read;
    };
    start();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString backup = dir.filePath("backup" + QString::number(i));
        ASSERT_EQ(QProcess::execute("cp", {"-al", cache, backup}), 0);
        start();
        EXPECT_TRUE(filesIn(cache, "*.unreadable").isEmpty())
            << filesIn(cache, "*").join(' ').toStdString();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(roomPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_TRUE(QFileInfo::exists(QDir(backup).filePath(QFileInfo(roomPath()).fileName())));
    }

    // A batch left in the room (a writer stopped before naming it), then a snapshot.
    const std::size_t before = storedTurns().size();
    const QString kept = keepTurns();
    const QString inRoom = QDir(cache).filePath(QFileInfo(kept).fileName());
    ASSERT_TRUE(QFile::rename(inRoom, roomPath()));
    QFile::remove(kept); // logout
    ASSERT_EQ(QProcess::execute("cp", {"-al", cache, dir.filePath("backup-batch")}), 0);
    // And rooms an earlier start moved aside: one blank, one holding a batch.
    writeBytes(roomPath() + ".unreadable", QByteArray(int(kRoomBytes), ' '));
    std::vector<AttemptRecord> other;
    for (int i = 0; i < 4; ++i)
        other.push_back(turn(500 + i));
    const QString otherKept = keep(other);
    QFile::remove(otherKept);
    ASSERT_TRUE(QFile::rename(QDir(cache).filePath(QFileInfo(otherKept).fileName()),
                              roomPath() + ".2.unreadable"));
    const app::SideFiles read = start();
    EXPECT_FALSE(read.lost);
    EXPECT_EQ(read.batches.size(), 2u);
    EXPECT_EQ(storedTurns().size(), before + kTurns + other.size() + 1);
    EXPECT_TRUE(filesIn(cache, "*.unreadable").isEmpty())
        << filesIn(cache, "*").join(' ').toStdString();
    EXPECT_TRUE(filesIn(cache, "*.json").isEmpty());
}

// A turn the writer wrote twice is stored once, and nothing is told as lost.
TEST_F(SideFiles, ATurnWrittenTwiceIsNoLoss) {
    const QString kept = keep({turn(0), turn(1), turn(1), turn(2)});
    ASSERT_EQ(lines(kept).size(), 1 + 1 + 4 + 1); // header, part, turns, the end
    const app::SideFiles read = carry();
    EXPECT_FALSE(read.lost);
    EXPECT_EQ(read.lostTurns, 0u);
    EXPECT_EQ(storedTurns(), (std::vector<std::string>{"t0", "t1", "t2"}));
    EXPECT_TRUE(filesIn(run, "*").isEmpty());
    EXPECT_TRUE(filesIn(cache, "*").isEmpty());
}

// Two files with one batch id and different turns (one copied over another, or restored): every
// turn of both is stored, once.
TEST_F(SideFiles, CopiesOfOneBatchWithDifferentTurnsAreMergedByTurn) {
    for (const int others : {21, 27}) {
        SCOPED_TRACE(others);
        freshStore();
        const QString kept = keepTurns(); // in the runtime folder and the cache folder
        const QString copy = QDir(cache).filePath(QFileInfo(kept).fileName());
        const auto header = app::sidefile::storeHeader(lines(copy)[0].toStdString(), store);
        ASSERT_TRUE(header);
        std::vector<std::string> turns;
        for (int i = 0; i < others; ++i)
            turns.push_back(app::sidefile::turnLine(turn(100 + i)));
        // The first turn both hold.
        turns.push_back(app::sidefile::turnLine(turn(0)));
        writeBytes(
            copy, QByteArray::fromStdString(app::sidefile::text(*header, {}, turns, turns.size())));
        const app::SideFiles read = carry();
        EXPECT_FALSE(read.lost);
        std::vector<std::string> stored = storedTurns();
        std::sort(stored.begin(), stored.end());
        std::vector<std::string> expected;
        for (int i = 0; i < kTurns; ++i)
            expected.push_back("t" + std::to_string(i));
        for (int i = 0; i < others; ++i)
            expected.push_back("t" + std::to_string(100 + i));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(load().progress.memory.count("apple"), 1u);
        EXPECT_TRUE(filesIn(run, "*.json").isEmpty());
        EXPECT_TRUE(filesIn(cache, "*.json").isEmpty());
    }
}

// A quit while the reader parses one very long line stops it inside that line: the read asks
// whether to stop many times within the line and gives up, with nothing, as soon as told.
TEST_F(SideFiles, AStopEndsTheReadInsideALongLine) {
    const QString kept = keepTurns();
    QFile::remove(QDir(cache).filePath(QFileInfo(kept).fileName()));
    QList<QByteArray> l = lines(kept);
    QByteArray longLine = "{\"turn\":[";
    for (int i = 0; i < (1 << 20); ++i)
        longLine += "0,";
    longLine += "0]}";
    l.insert(2, longLine);
    writeLines(kept, l);
    constexpr int kAskedBeforeStop = 100; // far more than once a line or a block of the file
    int asked = 0;
    const app::SideFiles read = app::readSideFiles(
        {folders(), run.toStdString(), store, {}, [&] { return ++asked >= kAskedBeforeStop; }});
    EXPECT_TRUE(read.batches.empty());
    EXPECT_FALSE(read.lost);
    EXPECT_LT(asked, kAskedBeforeStop + 5) << "the read went on after it was told to stop";
    EXPECT_TRUE(QFileInfo::exists(kept)); // read at the next start
}

// A line holding a text longer than any the writer writes is a damaged line, refused before it
// is parsed (a parse cannot be stopped inside one text).
TEST_F(SideFiles, ATextLongerThanTheWriterWritesIsADamagedLine) {
    const QString kept = keepTurns();
    for (const QString &p : {kept, QDir(cache).filePath(QFileInfo(kept).fileName())}) {
        QList<QByteArray> l = lines(p);
        l[5].replace("\"itemRef\":\"t3\"", "\"itemRef\":\"" + QByteArray((1 << 20) + 1, 'x') + '"');
        writeLines(p, l);
    }
    const app::SideFiles read = carry();
    EXPECT_EQ(storedTurns().size(), std::size_t(kTurns - 1));
    EXPECT_EQ(read.lostTurns, 1u);
    EXPECT_FALSE(read.uncounted);
}

} // namespace sidefilestest
