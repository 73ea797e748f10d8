#include "Program/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using program::InstanceLock;

// A process that holds what `take` took until it is killed, at the latest when this ends.
struct Holder {
    pid_t pid = -1;

    explicit Holder(const std::function<void()> &take) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            take();
            const char one = 1;
            if (::write(ready[1], &one, 1) != 1)
                _exit(1);
            while (true)
                ::pause();
        }
        ::close(ready[1]);
        char got = 0;
        if (child > 0 && ::read(ready[0], &got, 1) == 1)
            pid = child;
        else if (child > 0)
            ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
    }
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder() { end(); }
    // Killed: no one lets the lock go.
    void end() {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

TEST(InstanceLock, ACopyMayWaitForTheOtherToLetTheFolderGo) {
    QTemporaryDir dir;
    auto first = InstanceLock::acquire(dir.path());
    ASSERT_TRUE(first);
    const auto second = InstanceLock::acquire(dir.path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, foundation::ErrorKind::Closed);

    // The old copy quits a moment after the new one started waiting.
    std::thread quitting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (*first)->release();
    });
    const auto waited = InstanceLock::acquire(dir.path(), 10 * 1000);
    quitting.join();
    EXPECT_TRUE(waited);
}

// The lock is the advisory lock on the file, not its bytes: whatever a kill or a power cut left in
// a writable folder is taken over, in the folder, unless a running process locks the file, as a
// copy that has just made the file and not yet written it does.
TEST(InstanceLock, ALockFileIsHeldExactlyWhileARunningCopyLocksIt) {
    const QByteArray garbage("\x00\xff\xfe garbage \x01\n\n-17\nquenwick\n\x7f", 29);
    const struct {
        const char *name;
        QByteArray bytes;
        bool lockedByARunningProcess;
    } cases[] = {
        {"empty, as a kill just after it was made leaves it", {}, false},
        {"garbage bytes", garbage, false},
        {"naming a process that is gone", "2147483646\nquenwick\nsomewhere\n", false},
        // This test's own process runs, but holds no lock on the file (its number was reused).
        {"naming a running process that does not lock it",
         QByteArray::number(::getpid()) + "\nquenwick\n", false},
        {"empty, locked by a copy that has just made it", {}, true},
        {"garbage bytes, locked by a running copy", garbage, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QLatin1String(InstanceLock::kFileName));
        {
            QFile left(file);
            ASSERT_TRUE(left.open(QIODevice::WriteOnly));
            ASSERT_EQ(left.write(c.bytes), c.bytes.size());
        }
        std::optional<Holder> holder;
        if (c.lockedByARunningProcess) {
            holder.emplace([&] {
                const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                    _exit(1);
            });
            ASSERT_GT(holder->pid, 0);
        }
        auto lock = InstanceLock::acquire(dir.path());
        if (c.lockedByARunningProcess) {
            ASSERT_FALSE(lock);
            EXPECT_EQ(lock.error().kind, foundation::ErrorKind::Closed);
            const auto *socket = std::any_cast<QString>(&lock.error().detail);
            ASSERT_NE(socket, nullptr);
            EXPECT_EQ(*socket, QDir(dir.path()).filePath("quenwick.socket"));
            // Once that copy is gone, the file is no one's.
            holder->end();
            lock = InstanceLock::acquire(dir.path());
        }
        ASSERT_TRUE(lock) << lock.error().describe();
        EXPECT_EQ((*lock)->path(), file);
        QFile now(file);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_EQ(now.readLine().trimmed(), QByteArray::number(::getpid()));
        EXPECT_FALSE(InstanceLock::acquire(dir.path())); // and held now
    }
}

// Copies that start together on a file a crash left empty, some while the lock's holder lets it
// go (removing the file): exactly one copy holds the folder at any time.
TEST(InstanceLock, OfCopiesStartedTogetherOnALeftFileOneHoldsTheFolder) {
    constexpr int kCopies = 8;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir dir;
        QFile left(QDir(dir.path()).filePath(QLatin1String(InstanceLock::kFileName)));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.close();
        std::unique_ptr<InstanceLock> leaving;
        if (round % 2) {
            auto first = InstanceLock::acquire(dir.path());
            ASSERT_TRUE(first);
            leaving = std::move(*first);
        }
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::unique_ptr<InstanceLock>> held(kCopies);
        std::vector<std::thread> copies;
        for (int i = 0; i < kCopies; ++i)
            copies.emplace_back([&, i] {
                ++ready;
                while (!go)
                    std::this_thread::yield();
                if (auto lock = InstanceLock::acquire(dir.path()))
                    held[std::size_t(i)] = std::move(*lock);
            });
        while (ready < kCopies)
            std::this_thread::yield();
        go = true;
        if (leaving)
            leaving->release();
        for (std::thread &t : copies)
            t.join();
        int holders = 0;
        for (const auto &h : held)
            holders += h ? 1 : 0;
        // Where the holder let go while the others tried, all of them may have found it held.
        EXPECT_LE(holders, 1);
        if (!leaving) {
            EXPECT_EQ(holders, 1);
        }
        for (auto &h : held)
            if (h)
                h->release();
        // Nobody holds it now, whatever the round left.
        auto after = InstanceLock::acquire(dir.path());
        EXPECT_TRUE(after) << after.error().describe();
    }
}

// A data folder that turned read-only (a read-only mount) with a lock in it: one a crash left is
// held by no one, and the lock goes to the runtime folder; one a running copy holds is still
// held.
TEST(InstanceLock, ALockInAFolderThatTurnedReadOnlyIsHeldOnlyByACopyThatRuns) {
    for (const bool crashed : {true, false}) {
        SCOPED_TRACE(crashed ? "left by a crash" : "held by a running copy");
        QTemporaryDir dir;
        const QString folder = dir.filePath("data");
        ASSERT_TRUE(QDir().mkpath(folder));
        const std::string at = folder.toStdString();
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "no right to mount a tmpfs here";
        struct Unmount {
            std::string at;
            ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
        } unmount{at};
        const QString inFolder = QDir(folder).filePath("quenwick.lock");
        std::optional<Holder> holder;
        if (crashed) {
            // An older version's lock, left by a crash.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                QLockFile lock(inFolder);
                _exit(lock.tryLock(0) ? 0 : 1); // never let go
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_EQ(WEXITSTATUS(status), 0);
        } else {
            // A running copy's lock. A mount with a file open for writing cannot be made
            // read-only (a failing disk's is), so the copy here locks it through a read-only
            // descriptor, which the lock does not tell apart.
            QFile written(inFolder);
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write(QByteArray::number(::getpid()) + "\nquenwick\n");
            written.close();
            holder.emplace([&] {
                const int fd = ::open(QFile::encodeName(inFolder).constData(), O_RDONLY);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                    _exit(1);
            });
            ASSERT_GT(holder->pid, 0);
        }
        ASSERT_TRUE(QFileInfo::exists(inFolder));
        ASSERT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

        const auto lock = InstanceLock::acquire(folder);
        if (crashed) {
            ASSERT_TRUE(lock) << lock.error().describe();
            EXPECT_FALSE((*lock)->path().startsWith(folder + "/")) << (*lock)->path().toStdString();
            EXPECT_FALSE(InstanceLock::acquire(folder)); // and held there
        } else {
            ASSERT_FALSE(lock);
            EXPECT_EQ(lock.error().kind, foundation::ErrorKind::Closed);
        }
    }
}

// A copy that started while the data folder could not be written holds its lock in the runtime
// folder; once the folder can be written again, a later copy finds the folder held all the same.
TEST(InstanceLock, ACopyWhoseLockWentToTheRuntimeFolderStillHoldsTheDataFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string at = folder.toStdString();
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_RDONLY, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "no right to mount a tmpfs here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{at};
    auto first = InstanceLock::acquire(folder);
    ASSERT_TRUE(first) << first.error().describe();
    ASSERT_FALSE((*first)->path().startsWith(folder + "/"));
    ASSERT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT, nullptr), 0);

    const auto second = InstanceLock::acquire(folder);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, foundation::ErrorKind::Closed);
    const auto *socket = std::any_cast<QString>(&second.error().detail);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(*socket, (*first)->socketPath()); // handed over to the copy that runs
    (*first)->release();
    const auto third = InstanceLock::acquire(folder);
    ASSERT_TRUE(third) << third.error().describe();
    EXPECT_TRUE((*third)->path().startsWith(folder + "/"));
}

} // namespace
