// The store's writer on its own: what it refuses is set aside and the rest written, a full disk
// is waited out, turns keep their order, `flush` waits for the disk, and a killed writer loses
// nothing it reported written.
#include "App/Coordinator/SaveWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "App/Coordinator/SideFileFormat.h"
#include "Learner/LocalDB/LocalDB.h"
#include "support/EventLoop.h"
#include "support/FullDisk.h"
#include "support/RawStore.h"

namespace {

using app::SaveWriter;
using apptypes::AttemptRecord;
using apptypes::SaveData;
using localdb::LocalDB;
using localdb::SavePatch;
using testsupport::FullDisk;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

AttemptRecord turn(const std::string &ref, double atMs = 1.7e12) {
    return AttemptRecord{.itemRef = ref, .step = "typeEn", .atMs = atMs, .typingMs = 420};
}

kqtyping::Stat stat(std::int64_t n) {
    kqtyping::Stat s;
    s.n = n;
    s.d = 0.5;
    return s;
}

// Rows of a plain second connection.
std::vector<std::string> column(const std::string &path, const std::string &sql) {
    return testsupport::RawStore(path).column(sql);
}

struct SaveWriterTest : ::testing::Test {
    QTemporaryDir dir;
    std::string path;
    std::string asidePath;
    std::mutex toldMutex;
    std::vector<bool> told; // what failingChanged said, in order

    void SetUp() override {
        FullDisk::install();
        FullDisk::setFull(false);
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("vocab.sqlite").toStdString();
        asidePath = dir.filePath(SaveWriter::kSetAsideFile).toStdString();
    }
    void TearDown() override { FullDisk::setFull(false); }

    // A writer over a store that holds `base`.
    std::unique_ptr<SaveWriter> writer(const SaveData &base, int retryMs = 20) {
        auto db = std::make_unique<LocalDB>(path);
        EXPECT_TRUE(db->write(nullptr, base));
        SaveWriter::Options options;
        options.retryMs = retryMs;
        options.setAsidePath = asidePath;
        options.failingChanged = [this](bool failing) {
            std::lock_guard lock(toldMutex);
            told.push_back(failing);
        };
        return std::make_unique<SaveWriter>(std::move(db), base, std::move(options));
    }

    std::vector<std::string> turns() {
        return column(path, "SELECT item_ref FROM attempt_record ORDER BY id");
    }

    std::vector<nlohmann::json> asideLines() {
        std::vector<nlohmann::json> out;
        QFile f(QString::fromStdString(asidePath));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out.push_back(nlohmann::json::parse(line.toStdString()));
        return out;
    }

    SaveData load() {
        LocalDB db(path);
        auto loaded = db.load();
        EXPECT_TRUE(loaded.ok);
        return loaded.save.value_or(SaveData{});
    }
};

// One refused turn among good ones, or a refused part among good parts: the rest is written in
// the same run, what is refused is in the set-aside file, and later writes go on as usual.
TEST_F(SaveWriterTest, WhatTheStoreRefusesIsSetAsideAndTheRestIsWritten) {
    SaveData base;
    base.onboarded = true;
    struct Case {
        const char *name;
        std::vector<AttemptRecord> turns;
        std::function<void(SavePatch &)> patch;
        std::vector<std::string> turnsWritten;
        std::vector<std::string> memoryWritten;
        const char *asideKind;
    };
    AttemptRecord badTyping = turn("b");
    badTyping.typingMs = kNaN;
    const std::vector<Case> cases{
        {"turn with a time that is not a number",
         {turn("a"), turn("b", kNaN), turn("c")},
         [](SavePatch &p) { p.memory["apple"] = stat(1); },
         {"a", "c"},
         {"apple"},
         "turn"},
        {"turn with a typing time that is not a number",
         {turn("a"), badTyping},
         [](SavePatch &) {},
         {"a"},
         {},
         "turn"},
        {"item memory that is not finite",
         {turn("a")},
         [](SavePatch &p) {
             p.memory["apple"] = stat(1);
             p.memory["bad"] = stat(2);
             p.memory["bad"]->d = kNaN;
             p.memory["pear"] = stat(3);
         },
         {"a"},
         {"apple", "pear"},
         "change"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(QString::fromStdString(path + suffix));
        QFile::remove(QString::fromStdString(asidePath));
        auto w = writer(base);
        for (const auto &t : c.turns)
            w->append(t);
        SavePatch patch;
        c.patch(patch);
        patch.document.emplace();
        patch.document->progress.nickname = "Lan";
        w->submit(std::move(patch));
        EXPECT_TRUE(w->flush());
        EXPECT_FALSE(w->failing());
        EXPECT_EQ(turns(), c.turnsWritten);
        SaveData stored = load();
        std::vector<std::string> refs;
        for (const auto &[ref, s] : stored.progress.memory)
            refs.push_back(ref);
        EXPECT_EQ(refs, c.memoryWritten);
        EXPECT_EQ(stored.progress.nickname, "Lan");

        const auto aside = asideLines();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0]["kind"], c.asideKind);
        EXPECT_FALSE(aside[0]["reason"].get<std::string>().empty());
        EXPECT_EQ(w->setAside(), 1);

        // The run goes on: the next turn and change are written at once.
        w->append(turn("later"));
        SavePatch next;
        next.memory["later"] = stat(4);
        w->submit(std::move(next));
        EXPECT_TRUE(w->flush());
        EXPECT_EQ(turns().back(), "later");
        EXPECT_TRUE(load().progress.memory.count("later"));
    }
}

// A round whose time is not a number is set aside on its own; the history's other rounds are
// written, and the same round refused again is not kept twice.
TEST_F(SaveWriterTest, ARefusedRoundLeavesTheRestOfTheHistoryWritten) {
    SaveData base;
    auto w = writer(base);
    const auto round = [](std::string id, double at) {
        return apptypes::Attempt{.id = std::move(id),
                                 .unit = "u1",
                                 .skill = apptypes::Skill::vocab,
                                 .at = apptypes::Date{at}};
    };
    std::vector<apptypes::Attempt> history{round("r1", 10), round("bad", kNaN), round("r2", 20)};
    for (int pass = 0; pass < 2; ++pass) {
        SavePatch p;
        p.history = history;
        w->submit(std::move(p));
        EXPECT_TRUE(w->flush());
        history.push_back(round("r3", 30));
    }
    EXPECT_EQ(column(path, "SELECT id FROM attempt ORDER BY at"),
              (std::vector<std::string>{"r1", "r2", "r3"}));
    const auto aside = asideLines();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(aside[0]["kind"], "round");
    EXPECT_EQ(aside[0]["value"]["id"], "bad");
}

// While the disk is full nothing is lost: turns and changes wait, the owner is told once, and
// when space comes back everything is written in the order it came.
TEST_F(SaveWriterTest, AFullDiskIsWaitedOutAndEverythingIsWrittenInOrder) {
    SaveData base;
    auto w = writer(base);
    w->append(turn("t1"));
    ASSERT_TRUE(w->flush());

    FullDisk::setFull(true);
    for (const char *ref : {"t2", "t3"})
        w->append(turn(ref));
    SavePatch first;
    first.memory["apple"] = stat(1);
    w->submit(std::move(first));
    EXPECT_FALSE(w->flush());
    EXPECT_TRUE(w->failing());
    for (const char *ref : {"t4", "t5"})
        w->append(turn(ref));
    SavePatch second;
    second.memory["apple"] = stat(2);
    second.memory["pear"] = stat(1);
    w->submit(std::move(second));
    EXPECT_FALSE(w->flush());
    EXPECT_EQ(turns(), std::vector<std::string>{"t1"});

    FullDisk::setFull(false);
    EXPECT_TRUE(w->flush());
    EXPECT_FALSE(w->failing());
    EXPECT_EQ(turns(), (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5"}));
    const SaveData stored = load();
    EXPECT_EQ(stored.progress.memory.at("apple").n, 2);
    EXPECT_EQ(stored.progress.memory.at("pear").n, 1);
    EXPECT_TRUE(asideLines().empty());
    std::lock_guard lock(toldMutex);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

// The room for side files, which a refusing disk kept from being made, is made once the disk
// takes writes again, but only after those waiting for that write were told: nobody waits for
// its megabytes to reach the disk.
TEST_F(SaveWriterTest, TheRoomMadeOnceTheDiskRecoversDelaysNoWaiter) {
    const QString home = dir.filePath("home");
    const QString config = home + "/config";
    QFile blocker(home); // a file where the room's folder goes: no room can be made yet
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto db = std::make_unique<LocalDB>(path);
    ASSERT_TRUE(db->write(nullptr, SaveData{}));
    SaveWriter::Options options;
    options.retryMs = 20;
    options.storePath = path;
    options.sideFolders = {config.toStdString()};
    options.roomFolder = config.toStdString();
    options.roomBytes = std::size_t(256) << 10;
    SaveWriter w(std::move(db), SaveData{}, std::move(options));
    const QString room = QDir(config).filePath(app::sidefile::roomName(path));

    FullDisk::setFull(true);
    w.append(turn("t1"));
    EXPECT_FALSE(w.flush());
    ASSERT_TRUE(QFile::remove(home));
    FullDisk::setFull(false);

    std::promise<bool> roomWhenTold;
    w.whenWritten([&](bool written) {
        EXPECT_TRUE(written);
        roomWhenTold.set_value(QFileInfo::exists(room));
    });
    EXPECT_FALSE(roomWhenTold.get_future().get());
    EXPECT_TRUE(w.flush());
    // The room follows on the writer's thread, whole.
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return QFileInfo(room).size() == qint64(256) << 10; }, 10000));
    EXPECT_EQ(turns(), std::vector<std::string>{"t1"});
}

// Turns from the main thread land in the order they came, across many batches.
TEST_F(SaveWriterTest, TurnsLandInTheOrderTheyCame) {
    auto w = writer(SaveData{});
    std::vector<std::string> sent;
    for (int i = 0; i < 300; ++i) {
        sent.push_back("t" + std::to_string(i));
        w->append(turn(sent.back()));
        if (i % 37 == 0)
            w->flush();
    }
    EXPECT_TRUE(w->flush());
    EXPECT_EQ(turns(), sent);
}

// `flush` returns once what came before it is on disk; a writer that ends writes what waits.
TEST_F(SaveWriterTest, FlushAndTheEndOfTheWriterLeaveEverythingOnDisk) {
    {
        auto w = writer(SaveData{}, 60'000);
        w->append(turn("a"));
        SavePatch p;
        p.document.emplace();
        p.document->progress.nickname = "Hoa";
        w->submit(std::move(p));
        EXPECT_TRUE(w->flush());
        EXPECT_EQ(turns(), std::vector<std::string>{"a"});
        EXPECT_EQ(load().progress.nickname, "Hoa");
        EXPECT_TRUE(w->flush()); // nothing waits

        w->append(turn("b"));
    }
    EXPECT_EQ(turns(), (std::vector<std::string>{"a", "b"}));
}

// A writer killed at any moment loses no turn it reported written: each one is in the store,
// whole, and in order.
TEST_F(SaveWriterTest, AKilledWriterLosesNoTurnItReportedWritten) {
    {
        LocalDB db(path);
        ASSERT_TRUE(db.write(nullptr, SaveData{}));
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ends[0]);
        SaveWriter w(std::make_unique<LocalDB>(path), SaveData{});
        for (int i = 0;; ++i) {
            w.append(turn("t" + std::to_string(i)));
            SavePatch p;
            p.memory["item" + std::to_string(i % 50)] = stat(i);
            w.submit(std::move(p));
            if (!w.flush())
                _exit(3);
            if (write(ends[1], &i, sizeof i) != sizeof i)
                _exit(4);
        }
    }
    close(ends[1]);
    int acknowledged = -1;
    int got = 0;
    while (acknowledged < 40 && read(ends[0], &got, sizeof got) == sizeof got)
        acknowledged = got;
    kill(child, SIGKILL);
    // What the child reported before it died also counts.
    while (read(ends[0], &got, sizeof got) == sizeof got)
        acknowledged = got;
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(acknowledged, 40);

    const auto rows = turns();
    ASSERT_GE(rows.size(), std::size_t(acknowledged + 1));
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows[i], "t" + std::to_string(i));
    LocalDB db(path);
    EXPECT_TRUE(db.load().ok);
}

// What the disk refuses to the last is kept at the close in every side folder that takes it, for
// the user alone. Carried to the store by the next writer it is written once, its id with
// it, and its file goes; a writer that cannot write it either keeps it in a new file that takes
// the old one's place.
TEST_F(SaveWriterTest, WhatTheDiskRefusesAtTheCloseIsKeptAsideAndCarriedOnce) {
    SaveData base;
    base.onboarded = true;
    const QString blocked = dir.filePath("blocked"); // a file where the first folder should be
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString side = dir.filePath("side");
    const QString later = dir.filePath("later");
    const std::vector<std::string> folders{blocked.toStdString(), side.toStdString(),
                                           later.toStdString()};
    const auto options = [&] {
        SaveWriter::Options o;
        o.retryMs = 20;
        o.sideFolders = folders;
        o.storePath = path;
        return o;
    };
    const auto modeOf = [](const QString &p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.toLocal8Bit().constData(), &st), 0);
        return st.st_mode & 0777;
    };
    {
        auto db = std::make_unique<LocalDB>(path);
        ASSERT_TRUE(db->write(nullptr, base));
    }

    // Two runs on a full disk: the second carries the first's batch and cannot write it either.
    std::string kept;
    for (const char *run : {"first", "second"}) {
        SCOPED_TRACE(run);
        SaveWriter w(std::make_unique<LocalDB>(path), base, options());
        for (auto &carried : app::readSideFiles({folders, {}, path}).batches)
            w.carry(std::move(carried));
        FullDisk::setFull(true);
        w.append(turn(std::string(run) + "-a"));
        w.append(turn(std::string(run) + "-b"));
        SavePatch p;
        p.memory[run] = stat(3);
        w.submit(std::move(p));
        EXPECT_FALSE(w.flush());
        EXPECT_GE(w.unsavedTurns(), 2u);
        const std::string before = kept;
        kept = w.close();
        FullDisk::setFull(false);
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(QFileInfo(QString::fromStdString(kept)).absolutePath(), side);
        EXPECT_EQ(modeOf(QString::fromStdString(kept)), 0600u);
        EXPECT_EQ(modeOf(side), 0700u);
        const QString copy =
            QDir(later).filePath(QFileInfo(QString::fromStdString(kept)).fileName());
        EXPECT_EQ(modeOf(copy), 0600u);
        if (!before.empty()) {
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(before)));
        }
        EXPECT_TRUE(turns().empty());
    }
    EXPECT_EQ(QDir(side).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(QDir(later).entryList(QDir::Files).size(), 1);

    auto carried = app::readSideFiles({folders, {}, path}).batches;
    ASSERT_EQ(carried.size(), 1u);
    ASSERT_EQ(carried[0].ids.size(), 2u);
    EXPECT_EQ(carried[0].files.size(), 2u); // one batch, two copies
    const std::vector<std::string> ids = carried[0].ids;
    const std::string id = ids.back();
    QFile file(QString::fromStdString(kept));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray copy = file.readAll();
    file.close();
    {
        SaveWriter w(std::make_unique<LocalDB>(path), load(), options());
        w.carry(std::move(carried[0]));
        EXPECT_TRUE(w.flush());
        EXPECT_TRUE(QDir(side).isEmpty());
        EXPECT_TRUE(QDir(later).isEmpty());
    }
    EXPECT_EQ(turns(), (std::vector<std::string>{"first-a", "first-b", "second-a", "second-b"}));
    const SaveData stored = load();
    EXPECT_TRUE(stored.onboarded);
    EXPECT_EQ(stored.progress.memory.count("first"), 1u);
    EXPECT_EQ(stored.progress.memory.count("second"), 1u);
    LocalDB db(path);
    for (const std::string &batch : ids)
        EXPECT_TRUE(db.hasBatch(batch)) << batch;
    EXPECT_FALSE(db.hasBatch("another"));
    // The same file again (as after a crash between the commit and its removal) reads the same;
    // its id tells the store has it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(copy);
    file.close();
    const auto again = app::readSideFiles({folders, {}, path}).batches;
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].ids.back(), id);
    EXPECT_TRUE(app::readSideFiles({folders, {}, path + "-other"}).batches.empty());
}

// A patch kept in a side file reads back as it was, part by part.
TEST(SideFilePatch, ReadsBackAsItWasWritten) {
    SaveData s;
    s.onboarded = true;
    s.progress.nickname = "Lan";
    s.progress.history.push_back(apptypes::Attempt{.id = "r1",
                                                   .unit = "U03-v-u1",
                                                   .wpm = 31,
                                                   .acc = 96,
                                                   .seconds = 61,
                                                   .at = apptypes::Date{7e8},
                                                   .done = true});
    apptypes::AttemptEvent event;
    event.id = "e1";
    event.ref = "apple";
    event.hint = 2;
    event.at = 5;
    s.outbox.push_back(event);
    s.progress.memory["apple"] = stat(4);
    s.masteryHistory["apple"].push_back(masteryv2::MasteryLogEntry{});
    const SavePatch whole = SavePatch::whole(s);
    SavePatch entries;
    entries.memory["pear"] = stat(2);
    entries.memory["gone"] = std::nullopt;
    entries.masteryHistory["gone"] = std::nullopt;
    entries.outboxAdded.push_back(s.outbox.front());
    entries.outboxDropped = 3;
    for (const SavePatch *p : std::vector<const SavePatch *>{&whole, &entries}) {
        const auto text = p->json().dump();
        const SavePatch read = SavePatch::fromJson(nlohmann::json::parse(text));
        EXPECT_EQ(read.json().dump(), text);
        SaveData a = s, b = s;
        SavePatch(*p).applyTo(a);
        SavePatch(read).applyTo(b);
        EXPECT_EQ(a, b);
    }
}

} // namespace
