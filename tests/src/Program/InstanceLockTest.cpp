#include "Program/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(InstanceLock, ACopyMayWaitForTheOtherToLetTheFolderGo) {
    QTemporaryDir dir;
    auto first = program::InstanceLock::acquire(dir.path());
    ASSERT_TRUE(first);
    const auto second = program::InstanceLock::acquire(dir.path());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().kind, foundation::ErrorKind::Closed);

    // The old copy quits a moment after the new one started waiting.
    std::thread quitting([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (*first)->release();
    });
    const auto waited = program::InstanceLock::acquire(dir.path(), 10 * 1000);
    quitting.join();
    EXPECT_TRUE(waited);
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
        if (crashed) {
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
            // This process's lock, as a running copy wrote it (a mount with a file open for
            // writing cannot be made read-only, as a failing disk's is).
            QLockFile mine(dir.filePath("mine.lock"));
            ASSERT_TRUE(mine.tryLock(0));
            QFile from(dir.filePath("mine.lock")), to(inFolder);
            ASSERT_TRUE(from.open(QIODevice::ReadOnly));
            ASSERT_TRUE(to.open(QIODevice::WriteOnly));
            to.write(from.readAll());
        }
        ASSERT_TRUE(QFileInfo::exists(inFolder));
        ASSERT_EQ(::mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

        const auto lock = program::InstanceLock::acquire(folder);
        if (crashed) {
            ASSERT_TRUE(lock) << lock.error().describe();
            EXPECT_FALSE((*lock)->path().startsWith(folder + "/")) << (*lock)->path().toStdString();
            EXPECT_FALSE(program::InstanceLock::acquire(folder)); // and held there
        } else {
            ASSERT_FALSE(lock);
            EXPECT_EQ(lock.error().kind, foundation::ErrorKind::Closed);
        }
    }
}

} // namespace
