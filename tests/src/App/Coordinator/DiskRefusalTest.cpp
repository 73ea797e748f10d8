// The coordinator over a disk that refuses its store: what the disk refused to the end of a run
// is in the store after the next start that can write it, and only once; an intact store on a
// full disk keeps the learner and saves the run once there is room; a round finished while
// another program holds the store waits for it without holding the event loop. Each disk is a
// real small tmpfs where this process may mount one, and an injected write failure.
#include "CoordinatorFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <limits>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "App/Coordinator/SideFileFormat.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/RawStore.h"
#include "support/SmallTmpfs.h"

namespace {

using apptypes::Skill;
using Kind = app::SaveProblem::Kind;

using Tmpfs = testsupport::SmallTmpfs;

apptypes::AttemptRecord turn(const std::string &ref) {
    return apptypes::AttemptRecord{.itemRef = ref, .step = "typeEn", .atMs = 1.7e12};
}

struct DiskRefusal : coordinatortest::CoordinatorFixture {
    std::function<void(bool)> setFull;
    std::unique_ptr<Tmpfs> tmpfs;

    void TearDown() override {
        if (setFull)
            setFull(false);
    }

    // The disk is the injected one.
    void injected() {
        testsupport::FullDisk::install();
        setFull = [](bool full) { testsupport::FullDisk::setFull(full); };
    }
    // The disk is a real tmpfs over the data folder; false where mounting is not allowed.
    bool real() {
        tmpfs = std::make_unique<Tmpfs>(dataDir());
        if (!tmpfs->mounted)
            return false;
        setFull = [fs = tmpfs.get()](bool full) { fs->setFull(full); };
        return true;
    }

    QStringList sideFolders() const { return {dir.filePath("run"), dir.filePath("cache")}; }
    std::shared_ptr<app::AppCoordinator> start() {
        auto o = options();
        o.sideFolders = sideFolders();
        o.writeRetryMs = 20;
        o.storeBusyTimeoutMs = 200;
        return app::AppCoordinator::create(std::move(o));
    }
    std::string store() const { return dataFile("vocab.sqlite").toStdString(); }
    std::size_t storedTurns() {
        return testsupport::RawStore(store()).column("SELECT item_ref FROM attempt_record").size();
    }
    std::size_t storedRounds() {
        const auto save = stored(dataFile("vocab.sqlite"));
        return save ? save->progress.history.size() : 0;
    }
    QStringList sideFiles(const QString &pattern = "*.json") const {
        QStringList out;
        for (const QString &folder : sideFolders())
            for (QDirIterator it(folder, {pattern}, QDir::Files); it.hasNext();)
                out << it.next();
        return out;
    }
    // A start that waited for the side files of earlier runs to be taken in.
    std::shared_ptr<app::AppCoordinator> startAndTakeSideFiles() {
        auto app = start();
        EXPECT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
        return app;
    }
    // A run that types `turns` while the disk refuses them and ends: they wait in side files.
    void quitOnARefusingDisk(const std::vector<apptypes::AttemptRecord> &turns,
                             const std::function<void(app::AppCoordinator &)> &change = {}) {
        {
            auto app = start();
            app->update([](apptypes::SaveData &s) { s.onboarded = true; });
            ASSERT_TRUE(app->flush());
            setFull(true);
            if (change)
                change(*app);
            for (const auto &t : turns)
                app->appendTurn(t);
            EXPECT_FALSE(app->flush());
            EXPECT_FALSE(app->closeStore().empty());
        }
        setFull(false);
    }
    static void see(app::AppCoordinator &app, const std::string &ref, double at) {
        appservices::SaveTouch touched;
        touched.memory.insert(ref);
        app.update(
            [&](apptypes::SaveData &s) {
                s.progress.memory[ref] = kqtyping::update(s.progress.memory[ref], 0, 0, false, at);
            },
            touched);
    }

    // The disk fills after 8 turns; 25 more and a round are typed and the run ends. Once there
    // is room, the next start writes every turn and the round, and a copy of the side file laid
    // back (as after a crash before its removal) is not written again.
    void quitWhileTheDiskRefuses(Kind expected) {
        std::string kept;
        {
            auto app = start();
            app->update([](apptypes::SaveData &s) { s.onboarded = true; });
            for (int i = 0; i < 8; ++i)
                app->appendTurn(turn("before" + std::to_string(i)));
            ASSERT_TRUE(app->flush());
            setFull(true);
            for (int i = 0; i < 25; ++i)
                app->appendTurn(turn("t" + std::to_string(i)));
            app->complete("U03-v-u1", Skill::vocab, apptypes::Measure{100, 110, 61'999}, {},
                          std::nullopt, {});
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return app->screen() == app::Screen::result("U03-v-u1", Skill::vocab); }));
            EXPECT_FALSE(app->flush());
            EXPECT_TRUE(app->saveFailing());
            EXPECT_EQ(app->unsavedTurns(), 25u);
            ASSERT_TRUE(app->saveProblem());
            EXPECT_EQ(app->saveProblem()->kind, expected);
            kept = app->closeStore();
        }
        setFull(false);
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(QString::fromStdString(kept).startsWith(dir.filePath("run") + "/"));
        QFile file(QString::fromStdString(kept));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray copy = file.readAll();
        file.close();
        EXPECT_EQ(storedTurns(), 8u);

        for (int again = 0; again < 2; ++again) {
            SCOPED_TRACE(again);
            {
                auto app = start();
                ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
                EXPECT_EQ(app->save().progress.history.size(), 1u);
                EXPECT_TRUE(app->flush());
                EXPECT_FALSE(app->saveProblem());
            }
            EXPECT_EQ(storedTurns(), 33u);
            EXPECT_EQ(storedRounds(), 1u);
            EXPECT_TRUE(sideFiles().isEmpty()) << sideFiles().join(' ').toStdString();
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(copy);
            file.close();
        }
    }

    // A normal home: the store, the cache and the config folder on one disk (a real small
    // tmpfs, unmounted at the end), the runtime folder apart, and room kept on the home disk.
    struct HomeDisk {
        static constexpr std::size_t kRoomBytes = std::size_t(1) << 20;
        DiskRefusal &test;
        std::unique_ptr<Tmpfs> disk;
        QString run;
        QStringList folders;

        explicit HomeDisk(DiskRefusal &t)
            : test(t), disk(std::make_unique<Tmpfs>(t.dataDir(), "8m")),
              run(t.dir.filePath("run")), folders{run, t.dataFile("cache"), t.dataFile("config")} {}
        ~HomeDisk() {
            disk.reset();
            logout();
        }
        std::shared_ptr<app::AppCoordinator> begin() const {
            auto o = test.options();
            o.sideFolders = folders;
            o.keepRoom = true;
            o.roomBytes = kRoomBytes;
            o.writeRetryMs = 20;
            return app::AppCoordinator::create(std::move(o));
        }
        QString room() const {
            return QDir(folders.back()).filePath(app::sidefile::roomName(test.store()));
        }
        void logout() const { QDir(run).removeRecursively(); }
        QStringList sideFiles() const {
            QStringList out;
            for (const QString &folder : folders)
                for (QDirIterator it(folder, {"*.json"}, QDir::Files); it.hasNext();)
                    out << it.next();
            return out;
        }
        // A session that stores 3 turns, then `turns` more once the disk is full (after
        // `meanwhile`), and ends; then logout, with `thenLogout`. The disk stays full.
        void fillDuringASession(int turns, const std::function<void()> &meanwhile = {},
                                bool thenLogout = true) const {
            {
                auto app = begin();
                app->update([](apptypes::SaveData &s) { s.onboarded = true; });
                for (int i = 0; i < 3; ++i)
                    app->appendTurn(turn("before" + std::to_string(i)));
                ASSERT_TRUE(app->flush());
                ASSERT_TRUE(testsupport::waitUntil(
                    [&] { return QFileInfo(room()).size() == qint64(kRoomBytes); }));
                if (meanwhile)
                    meanwhile();
                disk->setFull(true);
                for (int i = 0; i < turns; ++i)
                    app->appendTurn(turn("t" + std::to_string(i)));
                EXPECT_FALSE(app->flush());
                EXPECT_FALSE(app->closeStore().empty()); // the session ends (SIGTERM)
            }
            if (thenLogout)
                logout();
        }
    };

    // A store written and closed, then the disk full at the start: the learner's state is
    // there, the notice says what the disk needs (never that the file is unreadable), and the
    // run is saved once there is room.
    void startOnAFullDisk(std::initializer_list<Kind> expected) {
        {
            auto app = start();
            app->update([](apptypes::SaveData &s) {
                s.onboarded = true;
                s.progress.nickname = "Lan";
            });
            for (int i = 0; i < 3; ++i)
                app->appendTurn(turn("before" + std::to_string(i)));
            ASSERT_TRUE(app->flush());
        }
        setFull(true);
        {
            auto app = start();
            EXPECT_FALSE(app->storeFailed());
            ASSERT_TRUE(app->saveProblem());
            EXPECT_TRUE(std::count(expected.begin(), expected.end(), app->saveProblem()->kind))
                << int(app->saveProblem()->kind);
            EXPECT_EQ(app->save().progress.nickname, "Lan");
            EXPECT_TRUE(app->save().onboarded);
            app->update([](apptypes::SaveData &s) { s.progress.nickname = "Hoa"; });
            app->appendTurn(turn("during"));
            EXPECT_FALSE(app->flush());
            setFull(false);
            EXPECT_TRUE(testsupport::waitUntil([&] { return !app->saveProblem(); }));
            EXPECT_TRUE(app->flush());
        }
        EXPECT_EQ(stored(dataFile("vocab.sqlite"))->progress.nickname, "Hoa");
        EXPECT_EQ(storedTurns(), 4u);
    }
};

TEST_F(DiskRefusal, WhatAFailingWriteHeldAtTheEndIsStoredOnceAtTheNextStart) {
    injected();
    quitWhileTheDiskRefuses(Kind::diskFull);
}

TEST_F(DiskRefusal, WhatARealFullDiskRefusedAtTheEndIsStoredOnceAtTheNextStart) {
    if (!real())
        GTEST_SKIP() << "no right to mount a tmpfs here";
    quitWhileTheDiskRefuses(Kind::diskFull);
}

// A normal home: the store, the cache and the config on one disk (a real tmpfs), the runtime
// folder apart. The disk fills and the session ends; logout removes the runtime folder. The room
// kept on the home disk from the start holds every turn, or, where the batch is larger than the
// room, what fits and how many turns are lost, which the next start says once.
TEST_F(DiskRefusal, AtTheSessionsEndAFullHomeDiskKeepsTheBatchInTheRoomKeptForIt) {
    const struct {
        const char *name;
        std::size_t roomBytes;
        bool whole;
    } cases[] = {{"room enough", std::size_t(1) << 20, true}, {"room for some", 2500, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tmpfs home(dataDir(), "8m");
        if (!home.mounted)
            GTEST_SKIP() << "no right to mount a tmpfs here";
        const QString run = dir.filePath("run");
        const QStringList folders{run, dataFile("cache"), dataFile("config")};
        const auto begin = [&] {
            auto o = options();
            o.sideFolders = folders;
            o.keepRoom = true;
            o.roomBytes = c.roomBytes;
            o.writeRetryMs = 20;
            return app::AppCoordinator::create(std::move(o));
        };
        const auto sideFiles = [&] {
            QStringList out;
            for (const QString &folder : folders)
                for (QDirIterator it(folder, {"*.json"}, QDir::Files); it.hasNext();)
                    out << it.next();
            return out;
        };
        {
            auto app = begin();
            app->update([](apptypes::SaveData &s) { s.onboarded = true; });
            for (int i = 0; i < 3; ++i)
                app->appendTurn(turn("before" + std::to_string(i)));
            ASSERT_TRUE(app->flush());
            home.setFull(true);
            for (int i = 0; i < 24; ++i)
                app->appendTurn(turn("t" + std::to_string(i)));
            EXPECT_FALSE(app->flush());
            EXPECT_FALSE(app->closeStore().empty()); // the session ends (SIGTERM)
        }
        QDir(run).removeRecursively(); // logout
        home.setFull(false);
        ASSERT_EQ(sideFiles().size(), 1) << sideFiles().join(' ').toStdString();
        EXPECT_TRUE(sideFiles().front().startsWith(dataFile("config") + "/"));

        std::size_t kept = 0;
        {
            auto app = begin();
            ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
            EXPECT_TRUE(app->flush());
            kept = storedTurns() - 3;
            const std::size_t lost = app->lostTurns() ? app->lostTurns()->turns : 0;
            EXPECT_EQ(kept + lost, 24u);
            if (c.whole) {
                EXPECT_EQ(kept, 24u);
                EXPECT_FALSE(app->lostTurns());
            } else {
                EXPECT_GT(kept, 0u);
                EXPECT_GT(lost, 0u);
                EXPECT_EQ(app->lostTurns()->keptIn, ""); // the file held all it says
            }
        }
        EXPECT_TRUE(sideFiles().isEmpty()) << sideFiles().join(' ').toStdString();
        {
            auto app = begin(); // told once
            ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
            EXPECT_FALSE(app->lostTurns());
            EXPECT_TRUE(app->flush());
        }
        EXPECT_EQ(storedTurns(), 3 + kept);
        // The next run keeps its room again.
        EXPECT_EQ(QDir(dataFile("config")).entryList({"room-*"}, QDir::Files).size(), 1);
        home.setFull(false);
        ::umount2(home.at.c_str(), MNT_DETACH);
        home.mounted = false;
        QDir(run).removeRecursively();
    }
}

// A home disk that is still full at the next login: the second session carries the first
// one's batch, cannot store it either, and ends, with or without new turns. Its batch goes over
// the first one's file in the config folder in place, so that after the second logout every
// turn still reaches the store once there is room.
TEST_F(DiskRefusal, ASecondSessionOnAStillFullHomeDiskKeepsEveryTurn) {
    for (const int typed : {0, 5}) {
        SCOPED_TRACE(typed);
        HomeDisk home(*this);
        if (!home.disk->mounted)
            GTEST_SKIP() << "no right to mount a tmpfs here";
        home.fillDuringASession(24);
        home.disk->setFull(true); // still full at the next login (closing the store freed some)
        {
            auto app = home.begin();
            ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
            for (int i = 0; i < typed; ++i)
                app->appendTurn(turn("s" + std::to_string(i)));
            EXPECT_FALSE(app->flush());
            EXPECT_FALSE(app->closeStore().empty());
        }
        home.logout();
        home.disk->setFull(false);
        {
            auto app = home.begin();
            ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
            EXPECT_TRUE(app->flush());
            EXPECT_FALSE(app->lostTurns());
        }
        EXPECT_EQ(storedTurns(), 3u + 24u + std::size_t(typed));
        EXPECT_TRUE(home.sideFiles().isEmpty()) << home.sideFiles().join(' ').toStdString();
    }
}

// The second session on a still-full home disk keeps its batch, which carries the first one's,
// in the blanks after the first batch in the file it was written over the room. A power cut or a
// kill inside that write leaves the new bytes up to some page and the old ones after it: at every
// 4 KiB page every turn of the first batch is stored at the next start, and of the second only
// those the notice does not count as lost are missing.
TEST_F(DiskRefusal, AWriteCutAtAnyPageLosesNoTurnOfTheBatchItCarries) {
    HomeDisk home(*this);
    if (!home.disk->mounted)
        GTEST_SKIP() << "no right to mount a tmpfs here";
    constexpr int kFirst = 21, kSecond = 13;
    home.fillDuringASession(kFirst);
    const auto configFile = [&] {
        const QStringList files = QDir(home.folders.back()).entryList({"*.json"}, QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
        return files.isEmpty() ? QString() : QDir(home.folders.back()).filePath(files[0]);
    };
    const QByteArray before = testsupport::readBytes(configFile());
    home.disk->setFull(true);
    {
        auto app = home.begin();
        ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
        // Items seen in this session: the second batch's changes come before its turns.
        for (int i = 0; i < 60; ++i)
            see(*app, "item-" + std::to_string(i), 1.7e12 + i);
        for (int i = 0; i < kSecond; ++i)
            app->appendTurn(turn("s" + std::to_string(i)));
        EXPECT_FALSE(app->flush());
        EXPECT_FALSE(app->closeStore().empty());
    }
    home.logout();
    home.disk->setFull(false);
    const QString written = configFile();
    const QByteArray after = testsupport::readBytes(written);
    ASSERT_EQ(after.size(), before.size());
    qsizetype last = after.size();
    while (last > 0 && after[last - 1] == before[last - 1])
        --last;
    ASSERT_GT(last, 0);
    // The store as the second session left it, laid back before each start.
    QMap<QString, QByteArray> storeFiles;
    for (const QString &name : QDir(dataDir()).entryList({"vocab.sqlite*"}, QDir::Files))
        storeFiles[name] = testsupport::readBytes(dataFile(name));
    for (qsizetype cut = 0; cut < last + 4096; cut += 4096) {
        SCOPED_TRACE(cut);
        for (const QString &name : QDir(dataDir()).entryList({"vocab.sqlite*"}, QDir::Files))
            QFile::remove(dataFile(name));
        for (auto it = storeFiles.cbegin(); it != storeFiles.cend(); ++it)
            testsupport::writeBytes(dataFile(it.key()), it.value());
        for (const QString &f : home.sideFiles())
            QFile::remove(f);
        testsupport::writeBytes(written, after.left(cut) + before.mid(cut));
        auto app = home.begin();
        ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
        ASSERT_TRUE(app->flush());
        const auto refs =
            testsupport::RawStore(store()).column("SELECT item_ref FROM attempt_record");
        const std::set<std::string> stored(refs.begin(), refs.end());
        EXPECT_EQ(stored.size(), refs.size()); // each once
        for (int i = 0; i < kFirst; ++i)
            EXPECT_TRUE(stored.count("t" + std::to_string(i))) << "t" << i;
        std::size_t second = 0;
        for (int i = 0; i < kSecond; ++i)
            second += stored.count("s" + std::to_string(i));
        // What a cut before the second batch's first line took cannot be told; a count told is
        // what is missing.
        if (cut >= last) {
            EXPECT_EQ(second, std::size_t(kSecond));
        }
        if (second == std::size_t(kSecond)) {
            EXPECT_FALSE(app->lostTurns().has_value());
        } else if (app->lostTurns() && app->lostTurns()->turns) {
            EXPECT_EQ(app->lostTurns()->turns, kSecond - second);
        }
    }
}

// The room is gone by the session's end (removed, or a folder in its place) and the home disk is
// full: only the runtime folder takes the batch. After logout the next start says how many turns
// were lost, once; also after a second session of the same login that carried the first one's
// turns and typed more.
TEST_F(DiskRefusal, WhenNoCopyOutlivesTheSessionTheNextStartSaysHowManyTurnsWereLost) {
    const auto removed = [](const QByteArray &room) { ASSERT_EQ(::unlink(room.constData()), 0); };
    const struct {
        const char *name;
        std::function<void(const QByteArray &)> spoil;
        int more; // turns of a second session before logout
    } cases[] = {
        {"room removed", removed, 0},
        {"a folder in its place",
         [&](const QByteArray &room) {
             removed(room);
             ASSERT_EQ(::mkdir(room.constData(), 0700), 0);
         },
         0},
        {"room removed, and a second session before logout", removed, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HomeDisk home(*this);
        if (!home.disk->mounted)
            GTEST_SKIP() << "no right to mount a tmpfs here";
        home.fillDuringASession(
            21, [&] { c.spoil(QFile::encodeName(home.room())); }, c.more == 0);
        if (c.more) {
            home.disk->setFull(true); // still full
            auto app = home.begin();
            ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
            for (int i = 0; i < c.more; ++i)
                app->appendTurn(turn("more" + std::to_string(i)));
            EXPECT_FALSE(app->flush());
            EXPECT_FALSE(app->closeStore().empty());
            app.reset();
            home.logout();
        }
        home.disk->setFull(false);
        {
            auto app = home.begin();
            ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
            ASSERT_TRUE(app->lostTurns());
            EXPECT_EQ(app->lostTurns()->turns, 21u + std::size_t(c.more));
            EXPECT_EQ(app->lostTurns()->keptIn, "");
            EXPECT_TRUE(app->flush());
        }
        {
            auto app = home.begin(); // told once
            ASSERT_TRUE(testsupport::waitUntil([&] { return app->sideFilesRead(); }));
            EXPECT_FALSE(app->lostTurns());
        }
        EXPECT_EQ(storedTurns(), 3u);
    }
}

TEST_F(DiskRefusal, AnIntactStoreOnADiskThatFailsAtStartKeepsTheLearner) {
    injected();
    startOnAFullDisk({Kind::writeFailed, Kind::diskFull});
}

TEST_F(DiskRefusal, AnIntactStoreOnARealFullDiskKeepsTheLearner) {
    if (!real())
        GTEST_SKIP() << "no right to mount a tmpfs here";
    startOnAFullDisk({Kind::diskFull});
}

// Another program holds the store: the finished round waits for it while the event loop runs
// and the window says it saves; the result comes once the wait fails, with the notice saying
// why, and the round is written as soon as the store is let go.
TEST_F(DiskRefusal, ARoundFinishedWhileAnotherProgramHoldsTheStoreDoesNotHoldTheWindow) {
    auto app = start();
    app->update([](apptypes::SaveData &s) { s.onboarded = true; });
    ASSERT_TRUE(app->flush());
    testsupport::RawStore holder(store());
    ASSERT_EQ(holder.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    int savingTold = 0;
    QObject::connect(app.get(), &app::AppCoordinator::savingRoundChanged, [&] { ++savingTold; });

    app->complete("U03-v-u1", Skill::vocab, apptypes::Measure{100, 110, 61'999}, {}, std::nullopt,
                  {});
    EXPECT_TRUE(app->savingRound());
    EXPECT_NE(app->screen().kind, app::Screen::Kind::result);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app->screen() == app::Screen::result("U03-v-u1", Skill::vocab); }));
    EXPECT_FALSE(app->savingRound());
    EXPECT_EQ(savingTold, 2);
    ASSERT_TRUE(app->saveProblem());
    EXPECT_EQ(app->saveProblem()->kind, Kind::busy);
    EXPECT_EQ(storedRounds(), 0u);

    ASSERT_EQ(holder.exec("COMMIT"), SQLITE_OK);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !app->saveProblem(); }));
    EXPECT_TRUE(app->flush());
    EXPECT_EQ(storedRounds(), 1u);
}

// A turn whose times are not finite, waiting at a quit on a refusing disk beside good turns,
// does not take them down: the next start stores every good one and sets the others aside.
TEST_F(DiskRefusal, TurnsThatAreNotFiniteAtAQuitLoseNoGoodTurn) {
    injected();
    std::vector<apptypes::AttemptRecord> turns;
    for (int i = 0; i < 5; ++i)
        turns.push_back(turn("good" + std::to_string(i)));
    turns.insert(turns.begin() + 2, turn("poison"));
    turns[2].typingMs = std::numeric_limits<double>::quiet_NaN();
    turns.push_back(turn("huge"));
    turns.back().typingMs = std::numeric_limits<double>::infinity(); // 1e400 as a double
    quitOnARefusingDisk(turns);
    {
        auto app = startAndTakeSideFiles();
        EXPECT_TRUE(app->flush());
        EXPECT_FALSE(app->lostTurns());
    }
    EXPECT_EQ(storedTurns(), 5u);
    EXPECT_TRUE(sideFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dataFile("set-aside.jsonl")));
}

// A side file damaged in every copy: the turns that read are stored, the notice says how many
// did not and where the file is kept, and the next start says nothing more.
TEST_F(DiskRefusal, ADamagedSideFileKeepsWhatReadsAndSaysWhatWasLostOnce) {
    injected();
    std::vector<apptypes::AttemptRecord> turns;
    for (int i = 0; i < 6; ++i)
        turns.push_back(turn("t" + std::to_string(i)));
    quitOnARefusingDisk(turns);
    for (const QString &path : sideFiles()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray text = f.readAll();
        const qsizetype at = text.indexOf("\"t3\"");
        ASSERT_GT(at, 0);
        text.replace(at, 40, QByteArray(40, '\0'));
        f.seek(0);
        f.write(text);
    }
    {
        auto app = startAndTakeSideFiles();
        ASSERT_TRUE(app->lostTurns());
        EXPECT_EQ(app->lostTurns()->turns, 1u);
        // The copy that outlives the session, not the one logout removes.
        EXPECT_EQ(app->lostTurns()->keptIn, dir.filePath("cache").toStdString());
        EXPECT_TRUE(app->flush());
    }
    EXPECT_EQ(storedTurns(), 5u);
    EXPECT_TRUE(sideFiles().isEmpty());
    EXPECT_EQ(sideFiles("*.unreadable").size(), 2);
    {
        auto app = startAndTakeSideFiles();
        EXPECT_FALSE(app->lostTurns());
        EXPECT_TRUE(app->flush());
    }
    EXPECT_EQ(storedTurns(), 5u);
}

// A batch an earlier start did not take in, taken in after newer progress: each item keeps its
// newer state, the items only the batch has come in, and its turns are added once.
TEST_F(DiskRefusal, ALateSideBatchPutsNoOlderItemStateBack) {
    injected();
    quitOnARefusingDisk({turn("late")}, [](app::AppCoordinator &app) {
        see(app, "apple", 100);
        see(app, "pear", 100);
    });
    const QString hidden = dir.filePath("hidden");
    ASSERT_TRUE(QDir().rename(dir.filePath("run"), hidden));
    ASSERT_TRUE(QDir(dir.filePath("cache")).removeRecursively());
    {
        auto app = startAndTakeSideFiles();
        see(*app, "apple", 200);
        EXPECT_TRUE(app->flush());
    }
    QDir(dir.filePath("run")).removeRecursively();
    ASSERT_TRUE(QDir().rename(hidden, dir.filePath("run")));
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        {
            auto app = startAndTakeSideFiles();
            EXPECT_EQ(app->save().progress.memory.at("apple").h.back().at, 200);
            EXPECT_EQ(app->save().progress.memory.at("pear").h.back().at, 100);
            EXPECT_TRUE(app->flush());
        }
        const auto save = stored(dataFile("vocab.sqlite"));
        ASSERT_TRUE(save);
        EXPECT_EQ(save->progress.memory.at("apple").h.back().at, 200);
        EXPECT_EQ(save->progress.memory.at("pear").h.back().at, 100);
        EXPECT_EQ(storedTurns(), 1u);
    }
}

} // namespace
