// Side files read back as outside input: a file the writer kept while the disk refused, then
// damaged, cut, emptied, given wrong types, numbers that are not finite, nesting without end, a
// size over the cap, or replaced by something that is not a regular file; another store's file;
// a stale one. Whatever reads is carried to the store, what does not is counted and its file kept
// aside, and a second start finds nothing more to say.
#include "App/Coordinator/SaveWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Learner/LocalDB/LocalDB.h"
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
        LocalDB db(store);
        ASSERT_TRUE(db.write(nullptr, base));
    }
    void TearDown() override { FullDisk::setFull(false); }

    std::vector<std::string> folders() const { return {run.toStdString(), cache.toStdString()}; }
    SaveWriter::Options options() const {
        SaveWriter::Options o;
        o.retryMs = 20;
        o.sideFolders = folders();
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

    // Reads the side files, carries what read to a writer and writes it, as a start does.
    app::SideFiles carry() {
        app::SideFiles read = SaveWriter::readSideFiles(folders(), store);
        SaveWriter w(std::make_unique<LocalDB>(store), load(), options());
        for (app::SideBatch &b : read.batches)
            w.carry(std::move(b));
        EXPECT_TRUE(w.flush());
        return read;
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
             ASSERT_EQ(::truncate(QFile::encodeName(p).constData(), SaveWriter::kSideFileCap + 1),
                       0);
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
            EXPECT_EQ(read.keptIn, run.toStdString());
            EXPECT_EQ(filesIn(run, "*.unreadable").size(), 1)
                << filesIn(run, "*").join(' ').toStdString();
        } else {
            EXPECT_TRUE(filesIn(run, "*").isEmpty());
            EXPECT_TRUE(filesIn(cache, "*").isEmpty());
        }
        const bool changeRead = stored > 0 && std::string(c.name) != "wrong types";
        EXPECT_EQ(load().progress.memory.count("apple"), changeRead ? 1u : 0u);

        // Handled once: nothing left to read or to tell.
        const app::SideFiles again = SaveWriter::readSideFiles(folders(), store);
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
    const app::SideFiles read = SaveWriter::readSideFiles(
        folders(), store, [&](const std::string &id) { return LocalDB(store).hasBatch(id); });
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
    const app::SideFiles read = SaveWriter::readSideFiles(folders(), store);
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

} // namespace sidefilestest
