// The whole program over stores it cannot read or write: each failure is said on the main
// window in the program's words while progress is not being saved, the learner's file is left as
// it is, and the notice goes as soon as a write succeeds again. Also the road of a read-only data
// folder, of saved settings that do not read, of a second copy started beside a running one, and
// of a SIGTERM that comes while the store is still opening.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <linux/capability.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/SaveWriter.h"
#include "HQXThemeKit/ThemeEngine.h"
#include "Learner/LocalDB/LocalDB.h"
#include "Program/InstanceLock.h"
#include "Program/Program.h"
#include "Program/Shell/MainWindow.h"
#include "Program/Shell/QuitGuard.h"
#include "Program/Shell/SaveNotice.h"
#include "ProgramRoad.h"
#include "support/EventLoop.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/RawStore.h"
#include "support/SmallTmpfs.h"

namespace {

using app::SaveProblem;
using roadtest::home;
using roadtest::runProgram;

QString dataFolder() {
    return QDir(home->path()).filePath(QStringLiteral(".local/share/Quenwick"));
}
QString storePath() {
    return QDir(dataFolder()).filePath(QStringLiteral("vocab.sqlite"));
}

void clearFolder() {
    QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(dataFolder()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
}

// A store holding an onboarded learner with one finished round.
void writeStore() {
    apptypes::SaveData s;
    s.onboarded = true;
    s.progress.nickname = "Lan";
    s.progress.history.push_back(apptypes::Attempt{.id = "r1",
                                                   .unit = "U03-v-u1",
                                                   .skill = apptypes::Skill::vocab,
                                                   .wpm = 30,
                                                   .acc = 95,
                                                   .seconds = 60,
                                                   .at = apptypes::Date{7e8},
                                                   .done = true});
    localdb::LocalDB db(storePath().toStdString());
    ASSERT_TRUE(db.write(nullptr, s));
}

void sql(const std::string &text) {
    sqlite3 *db = nullptr;
    sqlite3_open(storePath().toUtf8().constData(), &db);
    ASSERT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << text;
    sqlite3_close(db);
}

using testsupport::readBytes;
using testsupport::writeBytes;

// What the main window says about saving.
struct Shown {
    bool problemVisible = false;
    QString problem;
    bool resetVisible = false;
    QString reset;
};

Shown shown(program::Program &p) {
    shell::SaveNotice *notice = p.mainWindow()->saveNotice();
    return {notice->problemLabel()->isVisible(), notice->problemLabel()->text(),
            notice->resetLabel()->isVisible(), notice->resetLabel()->text()};
}

// The window in the light and the dark appearance, to look at.
void screenshots(program::Program &p, const QString &base) {
    hqxthemekit::ThemeEngine &engine = hqxthemekit::ThemeEngine::shared();
    const auto before = engine.appearanceMode();
    for (const auto mode :
         {hqxthemekit::ThemeAppearanceMode::light, hqxthemekit::ThemeAppearanceMode::dark}) {
        engine.setAppearanceMode(mode);
        testsupport::settle(50);
        p.mainWindow()->grab().save(base + (mode == hqxthemekit::ThemeAppearanceMode::dark
                                                ? QStringLiteral("-dark.png")
                                                : QStringLiteral("-light.png")));
    }
    engine.setAppearanceMode(before);
}

// Each store the program cannot use is said on the window, names the file, and is left as it
// was; a missing table is made again and says nothing.
TEST(SaveRoad, AStoreThatCannotBeUsedIsSaidOnTheWindowAndLeftAsItIs) {
    struct Case {
        const char *name;
        std::function<void()> prepare;
        std::optional<SaveProblem::Kind> expected;
    };
    const std::vector<Case> cases{
        {"garbage", [] { writeBytes(storePath(), QByteArray(8192, 'x')); },
         SaveProblem::Kind::unreadable},
        {"cut short",
         [] {
             writeStore();
             sql("PRAGMA wal_checkpoint(TRUNCATE)");
             for (const char *side : {"-wal", "-shm"})
                 QFile::remove(storePath() + QLatin1String(side));
             QFile f(storePath());
             ASSERT_GT(f.size(), 8192);
             ASSERT_TRUE(f.resize(4096));
         },
         SaveProblem::Kind::unreadable},
        {"a folder", [] { QDir().mkpath(storePath()); }, SaveProblem::Kind::unreadable},
        {"newer version",
         [] {
             writeStore();
             sql("PRAGMA user_version=999");
         },
         SaveProblem::Kind::newer},
        {"missing table",
         [] {
             writeStore();
             sql("DROP TABLE attempt_record");
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearFolder();
        c.prepare();
        const bool isFile = QFileInfo(storePath()).isFile();
        const QByteArray before = isFile ? readBytes(storePath()) : QByteArray();
        std::optional<SaveProblem> problem;
        Shown seen;
        const int code = runProgram([&](program::Program &p) {
            problem = p.context().app->saveProblem();
            seen = shown(p);
            if (c.expected && qEnvironmentVariableIsSet("QW_SCREENSHOT_SAVE_NOTICE"))
                screenshots(p, qEnvironmentVariable("QW_SCREENSHOT_SAVE_NOTICE") +
                                   QString::fromLatin1(c.name));
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        });
        EXPECT_EQ(code, 0);
        if (!c.expected) {
            EXPECT_FALSE(problem);
            EXPECT_FALSE(seen.problemVisible);
            sqlite3 *db = nullptr;
            sqlite3_open(storePath().toUtf8().constData(), &db);
            EXPECT_EQ(sqlite3_exec(db, "SELECT 1 FROM attempt_record", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->kind, *c.expected);
        EXPECT_TRUE(seen.problemVisible);
        EXPECT_TRUE(seen.problem.contains(QDir::toNativeSeparators(storePath())))
            << seen.problem.toStdString();
        if (c.expected == SaveProblem::Kind::newer || isFile) {
            EXPECT_EQ(readBytes(storePath()), before) << "the learner's file was changed";
        }
    }
}

// A full disk: the notice comes with the first write that fails, says to free space, and goes
// when the disk has room again; the change made meanwhile is in the store.
TEST(SaveRoad, AFullDiskIsSaidUntilAWriteSucceedsAgain) {
    testsupport::FullDisk::install();
    clearFolder();
    writeStore();
    bool sawProblem = false, sawCleared = false;
    const int code = runProgram([&](program::Program &p) {
        app::AppCoordinator &app = *p.context().app;
        EXPECT_FALSE(shown(p).problemVisible);
        testsupport::FullDisk::setFull(true);
        app.update([](apptypes::SaveData &s) { s.progress.nickname = "Hoa"; });
        sawProblem = testsupport::waitUntil([&] { return shown(p).problemVisible; }, 30'000);
        EXPECT_TRUE(app.saveProblem() && app.saveProblem()->kind == SaveProblem::Kind::diskFull);
        EXPECT_TRUE(shown(p).problem.contains(QDir::toNativeSeparators(storePath())));
        testsupport::FullDisk::setFull(false);
        sawCleared = testsupport::waitUntil([&] { return !shown(p).problemVisible; }, 30'000);
        EXPECT_FALSE(app.saveProblem());
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    testsupport::FullDisk::setFull(false);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(sawProblem);
    EXPECT_TRUE(sawCleared);
    localdb::LocalDB db(storePath().toStdString());
    const auto loaded = db.load();
    ASSERT_TRUE(loaded.save);
    EXPECT_EQ(loaded.save->progress.nickname, "Hoa");
}

// The disk fills mid-lesson. A quit the learner asks for asks first, saying how many turns wait
// and why, and "Ở lại" keeps the program; a quit nobody can answer (a signal) ends the run at
// once, and the next start, with room again, has every turn in the store.
TEST(SaveRoad, QuittingWhileTheDiskIsFullAsksFirstAndLosesNoTurn) {
    testsupport::FullDisk::install();
    clearFolder();
    writeStore();
    QString asked;
    bool stayed = false;
    int code = runProgram([&](program::Program &p) {
        app::AppCoordinator &app = *p.context().app;
        testsupport::FullDisk::setFull(true);
        for (int i = 0; i < 25; ++i)
            app.appendTurn(
                apptypes::AttemptRecord{.itemRef = "t" + std::to_string(i), .step = "typeEn"});
        EXPECT_FALSE(app.flush());
        p.quitGuard().setConfirmUnsaved([&](const QString &, const QString &text) {
            asked = text;
            return false;
        });
        stayed = !p.quitGuard().quit(shell::QuitGuard::Reason::user) && !p.quitGuard().quitting();
        p.quitGuard().quit(shell::QuitGuard::Reason::signal);
    });
    testsupport::FullDisk::setFull(false);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("25 lượt học chưa được lưu vì ổ đĩa đã đầy.")))
        << asked.toStdString();
    EXPECT_EQ(testsupport::RawStore(storePath().toStdString())
                  .column("SELECT item_ref FROM attempt_record")
                  .size(),
              0u);

    code = runProgram([&](program::Program &p) {
        EXPECT_TRUE(testsupport::waitUntil([&] { return p.context().app->sideFilesRead(); }));
        EXPECT_TRUE(p.context().app->flush());
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testsupport::RawStore(storePath().toStdString())
                  .column("SELECT item_ref FROM attempt_record")
                  .size(),
              25u);
}

// The room kept on the home disk for unsaved turns is removed by a cleaner, and the session ends
// with the data folder's disk refusing and the home disk full: only the runtime folder takes the
// turns, and logout removes it. The next start says in the window how many turns were lost, and
// the one after says nothing more.
TEST(SaveRoad, TurnsThatOnlyTheRuntimeFolderKeptAreToldAsLostAfterLogout) {
    testsupport::FullDisk::install();
    clearFolder();
    writeStore();
    const QString config = QDir(home->path()).filePath(".config/Quenwick/unsaved");
    const QString cache = QDir(home->path()).filePath(".cache/Quenwick/unsaved");
    const QString runtime = QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
                                .filePath("Quenwick/unsaved");
    ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(cache));
    auto configDisk = std::make_unique<testsupport::SmallTmpfs>(config, "6m");
    auto cacheDisk = std::make_unique<testsupport::SmallTmpfs>(cache, "1m");
    if (!configDisk->mounted || !cacheDisk->mounted)
        GTEST_SKIP() << "no right to mount a tmpfs here";
    int code = runProgram([&](program::Program &p) {
        app::AppCoordinator &app = *p.context().app;
        QString room; // kept from the start
        EXPECT_TRUE(testsupport::waitUntil([&] {
            const QStringList rooms = QDir(config).entryList({"room-*"}, QDir::Files);
            room = rooms.size() == 1 ? QDir(config).filePath(rooms[0]) : QString();
            return QFileInfo(room).size() == qint64(app::SaveWriter::kRoomBytes);
        }));
        QFile::remove(room);
        testsupport::FullDisk::setFull(true);
        configDisk->setFull(true);
        cacheDisk->setFull(true);
        for (int i = 0; i < 25; ++i)
            app.appendTurn(apptypes::AttemptRecord{
                .itemRef = "t" + std::to_string(i), .step = "typeEn", .atMs = 1.7e12 + i});
        EXPECT_FALSE(app.flush());
        p.quitGuard().quit(shell::QuitGuard::Reason::signal); // the session ends
    });
    testsupport::FullDisk::setFull(false);
    configDisk->setFull(false);
    cacheDisk->setFull(false);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(QDir(runtime).entryList({"unsaved-*.json"}, QDir::Files).size(), 1);
    EXPECT_TRUE(QDir(config).entryList({"unsaved-*.json"}, QDir::Files).isEmpty());
    QDir(runtime).removeRecursively(); // logout

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        std::optional<app::LostTurns> lost;
        bool shown = false;
        QString said;
        code = runProgram([&](program::Program &p) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return p.context().app->sideFilesRead(); }));
            lost = p.context().app->lostTurns();
            const QLabel *label = p.mainWindow()->saveNotice()->lostLabel();
            shown = label->isVisible();
            said = label->text();
            if (start == 0)
                roadtest::screenshot(p, QStringLiteral("lost-at-logout"));
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        });
        EXPECT_EQ(code, 0);
        if (start == 0) {
            ASSERT_TRUE(lost);
            EXPECT_EQ(lost->turns, 25u);
            EXPECT_EQ(lost->keptIn, "");
            EXPECT_TRUE(shown);
            EXPECT_EQ(said,
                      QStringLiteral("Không khôi phục được 25 lượt học chưa lưu từ lần trước."));
        } else {
            EXPECT_FALSE(lost);
            EXPECT_FALSE(shown);
        }
    }
}

// While alive, this thread and the threads it starts obey file modes even as root.
struct ModesObeyed {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool changed = false;
    ModesObeyed() {
        if (geteuid() != 0 || syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct less[2] = {saved[0], saved[1]};
        less[0].effective &=
            ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        changed = syscall(SYS_capset, &header, less) == 0;
    }
    ~ModesObeyed() {
        if (changed)
            syscall(SYS_capset, &header, saved);
    }
};

// A data folder that cannot be written: the program starts, shows the learner's state, says
// progress will not be saved, and keeps its lock in the runtime folder.
TEST(SaveRoad, AReadOnlyDataFolderStartsWithTheStateAndSaysItIsNotSaved) {
    clearFolder();
    writeStore();
    const QByteArray before = readBytes(storePath());
    // Another user's folder that the learner may read: the program can neither write it nor
    // change its mode.
    const QByteArray folder = dataFolder().toLocal8Bit();
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0);
    }
    ASSERT_TRUE(QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadGroup | QFile::ExeGroup |
                                                        QFile::ReadOther | QFile::ExeOther));
    std::optional<SaveProblem> problem;
    std::optional<std::string> nickname;
    bool lockInFolder = true;
    int code = -1;
    {
        ModesObeyed modes;
        code = runProgram([&](program::Program &p) {
            problem = p.context().app->saveProblem();
            nickname = p.context().app->save().progress.nickname;
            lockInFolder = QFileInfo::exists(QDir(dataFolder()).filePath("quenwick.lock"));
            EXPECT_TRUE(shown(p).problemVisible);
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        });
    }
    if (root) {
        ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
    }
    QFile::setPermissions(dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(nickname, "Lan");
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, SaveProblem::Kind::readOnlyAtStart);
    EXPECT_FALSE(lockInFolder);
    EXPECT_EQ(readBytes(storePath()), before);
}

// A crash left the lock and the journal's side files in the data folder, and the folder then
// turned read-only (a read-only mount, as a failing disk does): no copy runs, so the program
// starts with the learner's state and says that progress is not saved, as in a read-only folder
// without them.
TEST(SaveRoad, AStaleLockInAFolderThatTurnedReadOnlyStartsWithTheReadOnlyNotice) {
    clearFolder();
    const std::string at = dataFolder().toStdString();
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0)
        GTEST_SKIP() << "no right to mount a tmpfs here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{at};
    writeStore();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(QDir(dataFolder()).filePath("quenwick.lock"));
        if (!lock.tryLock(0))
            _exit(1);
        apptypes::SaveData s;
        s.onboarded = true;
        s.progress.nickname = "Mai";
        localdb::LocalDB db(storePath().toStdString());
        _exit(db.write(nullptr, s) ? 0 : 1); // no close, no unlock
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    for (const char *left : {"quenwick.lock", "vocab.sqlite-wal", "vocab.sqlite-shm"})
        ASSERT_TRUE(QFileInfo::exists(QDir(dataFolder()).filePath(left))) << left;
    ASSERT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    std::optional<SaveProblem> problem;
    std::optional<std::string> nickname;
    bool visible = false;
    const int code = runProgram([&](program::Program &p) {
        problem = p.context().app->saveProblem();
        nickname = p.context().app->save().progress.nickname;
        visible = shown(p).problemVisible;
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(nickname, "Mai");
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->kind, SaveProblem::Kind::readOnlyAtStart);
    EXPECT_TRUE(visible);
}

// Saved settings that do not read: the learner is told, once per start, and the unreadable text
// is kept aside once however often the program starts.
TEST(SaveRoad, UnreadableSettingsAreToldAndKeptAsideOnce) {
    clearFolder();
    writeStore();
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        // The same unreadable text at each start (a start may write a fresh state over it).
        sql("UPDATE meta SET value='{\"onboarded\": tru' WHERE key='save'");
        Shown seen;
        bool dismissed = false;
        std::size_t rounds = 0;
        const int code = runProgram([&](program::Program &p) {
            seen = shown(p);
            rounds = p.context().app->save().progress.history.size();
            if (start == 0 && qEnvironmentVariableIsSet("QW_SCREENSHOT_STATE_RESET"))
                screenshots(p, qEnvironmentVariable("QW_SCREENSHOT_STATE_RESET"));
            QToolButton *dismiss = p.mainWindow()->saveNotice()->dismissButton();
            EXPECT_FALSE(dismiss->accessibleName().isEmpty());
            QTest::mouseClick(dismiss, Qt::LeftButton);
            dismissed = !shown(p).resetVisible && !p.context().app->stateReset();
            p.quitGuard().quit(shell::QuitGuard::Reason::user);
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(seen.resetVisible);
        EXPECT_FALSE(seen.reset.isEmpty());
        EXPECT_FALSE(seen.problemVisible);
        EXPECT_TRUE(dismissed);
        EXPECT_EQ(rounds, 1u); // the history is kept
    }
    sqlite3 *db = nullptr;
    sqlite3_open(storePath().toUtf8().constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM meta WHERE key LIKE 'save-unreadable-%'", -1, &st,
                       nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// A second copy on the same data folder hands its route to the running one and ends; the
// running copy brings its window forward on that route.
TEST(SaveRoad, ASecondCopyHandsItsRouteToTheRunningOne) {
    clearFolder();
    writeStore();
    int secondCode = -1;
    QProcess::ExitStatus secondStatus = QProcess::CrashExit;
    bool followed = false;
    const int code = runProgram([&](program::Program &p) {
        p.mainWindow()->hide(); // as with the window closed to the tray
        QObject::connect(&p, &program::Program::launchFollowed, [&] { followed = true; });
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(QStringLiteral(QW_PROGRAM),
                     {QStringLiteral("-pane"), QStringLiteral("stats")});
        const bool ended = testsupport::waitUntil(
            [&] { return second.state() == QProcess::NotRunning && followed; }, 60'000);
        EXPECT_TRUE(ended);
        secondCode = second.exitCode();
        secondStatus = second.exitStatus();
        EXPECT_TRUE(p.mainWindow()->isVisible());
        EXPECT_EQ(p.context().app->section(), app::Pane{app::Pane::Kind::stats});
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(secondStatus, QProcess::NormalExit);
    EXPECT_EQ(secondCode, 0);
}

bool catchesSigterm(qint64 pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// A SIGTERM that comes before the store is open (here while the program waits for the data
// folder's lock) still ends the run through the guarded quit, with a clean exit.
TEST(SaveRoad, ASigtermWhileTheStoreOpensEndsTheRunThroughTheGuard) {
    clearFolder();
    writeStore();
    auto held = program::InstanceLock::acquire(dataFolder());
    ASSERT_TRUE(held);
    QProcess copy;
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QStringLiteral(QW_PROGRAM), {QStringLiteral("--after-update")});
    ASSERT_TRUE(copy.waitForStarted());
    // The handler is in before the lock is even asked for.
    const bool caught =
        testsupport::waitUntil([&] { return catchesSigterm(copy.processId()); }, 8'000);
    EXPECT_TRUE(caught);
    ::kill(pid_t(copy.processId()), SIGTERM);
    (*held)->release();
    ASSERT_TRUE(copy.waitForFinished(60'000));
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder()).filePath("quenwick.lock")));
}

// Another copy holds the data folder's lock but does not take the launch: the program says so in
// a box, and a SIGTERM (the session ending) ends it while the box is up.
TEST(SaveRoad, TheBoxAboutACopyThatDoesNotAnswerEndsOnASigterm) {
    clearFolder();
    writeStore();
    auto held = program::InstanceLock::acquire(dataFolder()); // no one listens on its socket
    ASSERT_TRUE(held);
    QProcess copy;
    copy.start(QStringLiteral(QW_PROGRAM), QStringList{});
    ASSERT_TRUE(copy.waitForStarted());
    // The box comes once the hand-over was tried for a few seconds, just after this line.
    QByteArray said;
    const bool told = testsupport::waitUntil(
        [&] {
            said += copy.readAllStandardError();
            return said.contains("another copy of the program uses") ||
                   copy.state() == QProcess::NotRunning;
        },
        60'000);
    ASSERT_TRUE(told);
    ASSERT_EQ(copy.state(), QProcess::Running) << said.toStdString();
    ::kill(pid_t(copy.processId()), SIGTERM);
    const bool ended = copy.waitForFinished(30'000);
    if (!ended)
        copy.kill();
    EXPECT_TRUE(ended) << "the box held the program through a SIGTERM";
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 1);
}

// Neither the data folder nor the runtime folder can hold the lock (here something that is not a
// file stands at both of its places): the program says so in a box naming the folder and ends.
TEST(SaveRoad, ALockThatNoFolderCanHoldIsSaidInABox) {
    clearFolder();
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_FALSE(runtime.isEmpty());
    const QString inRuntime = QDir(runtime).filePath(
        QStringLiteral("quenwick-") +
        QString::fromLatin1(QCryptographicHash::hash(QDir::cleanPath(dataFolder()).toUtf8(),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(16)) +
        QStringLiteral(".lock"));
    const QString inFolder = QDir(dataFolder()).filePath(QStringLiteral("quenwick.lock"));
    for (const QString &place : {inFolder, inRuntime})
        ASSERT_TRUE(QDir().mkpath(place)) << place.toStdString();
    struct Clear {
        QString runtimeLock;
        ~Clear() { QDir(runtimeLock).removeRecursively(); }
    } clear{inRuntime};

    QString said;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        said = box->text();
        box->accept();
    });
    poll.start();
    bool ran = false;
    const int code = runProgram([&](program::Program &p) {
        ran = true;
        p.quitGuard().quit(shell::QuitGuard::Reason::user);
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(said.contains(QStringLiteral("không ghi được tệp khoá"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QDir::cleanPath(dataFolder()))) << said.toStdString();
}

} // namespace
