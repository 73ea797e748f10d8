#include "Program/InstanceLock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace program {

namespace {

// The folder's own name in the runtime folder.
QString runtimeName(const QString &folder, const char *suffix) {
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(QStringLiteral("quenwick-") + QString::fromLatin1(hash) +
                                  QLatin1String(suffix));
}

enum class Outcome {
    taken,
    held,   // a running copy locks it
    failed, // this folder cannot hold the lock, and no running copy locks it there
    again,  // the file was let go and removed meanwhile
};

// Whether a running copy locks the file at `path`, asked without keeping anything: for a lock this
// copy cannot take itself.
bool lockedByAnother(const QByteArray &path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool locked = false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else
            locked = errno == EWOULDBLOCK;
    }
    ::close(fd);
    return locked;
}

bool sameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One try at the lock file `path`; `fd` holds it when taken.
Outcome tryOnce(const QString &path, int &fd) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // A folder that cannot be written cannot hold a lock (nor the socket beside it).
    if (::access(folder.constData(), W_OK) != 0)
        return lockedByAnother(name) ? Outcome::held : Outcome::failed;
    const int opened = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (opened < 0)
        return lockedByAnother(name) ? Outcome::held : Outcome::failed;
    struct stat st {};
    // A link, something that is not a file, or another user's file is not this copy's lock.
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(opened);
        return lockedByAnother(name) ? Outcome::held : Outcome::failed;
    }
    if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(opened);
        return busy ? Outcome::held : Outcome::failed;
    }
    // The copy that held it may have let it go, removing the file, since it was opened here.
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0 || !sameFile(named, st)) {
        ::close(opened);
        return Outcome::again;
    }
    // Who holds it, for a person who looks: the lock holds without these bytes (on a full disk,
    // say), and nothing waits for them to reach the disk.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                              QCoreApplication::applicationName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    [[maybe_unused]] const bool told =
        ::ftruncate(opened, 0) == 0 &&
        ::pwrite(opened, holder.constData(), std::size_t(holder.size()), 0) == holder.size();
    fd = opened;
    return Outcome::taken;
}

Outcome tryLock(const QString &path, int &fd) {
    Outcome outcome = Outcome::again;
    for (int tries = 0; outcome == Outcome::again && tries < 100; ++tries)
        outcome = tryOnce(path, fd);
    return outcome == Outcome::again ? Outcome::failed : outcome;
}

} // namespace

foundation::Result<std::unique_ptr<InstanceLock>> InstanceLock::acquire(const QString &folder,
                                                                        int waitMs) {
    QDir().mkpath(folder); // a folder that cannot be made holds no lock: the runtime folder does
    const QString inFolder = QDir(folder).filePath(QLatin1String(kFileName));
    const QString inRuntime = runtimeName(folder, ".lock");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    while (true) {
        QString heldAt;
        for (const QString &path : {inFolder, inRuntime}) {
            int fd = -1;
            const Outcome outcome = tryLock(path, fd);
            if (outcome == Outcome::taken) {
                // A copy that found the folder out of reach when it started holds the lock in the
                // runtime folder instead.
                if (path == inFolder && lockedByAnother(QFile::encodeName(inRuntime))) {
                    ::close(fd);
                    heldAt = inRuntime;
                    break;
                }
                return std::unique_ptr<InstanceLock>(new InstanceLock(fd, path));
            }
            if (outcome == Outcome::held) {
                heldAt = path;
                break;
            }
        }
        if (heldAt.isEmpty())
            return foundation::fail(foundation::ErrorKind::Io,
                                    "cannot write the lock file in " + folder.toStdString() +
                                        " nor in the runtime folder",
                                    QDir::cleanPath(folder));
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero())
            return foundation::fail(foundation::ErrorKind::Closed,
                                    "another copy of the program uses " + folder.toStdString(),
                                    socketFor(heldAt));
        std::this_thread::sleep_for(std::min<Clock::duration>(left, std::chrono::milliseconds(20)));
    }
}

QString InstanceLock::socketFor(const QString &lockPath) {
    QString socket = lockPath;
    socket.replace(socket.size() - 5, 5, QStringLiteral(".socket")); // for ".lock"
    // A socket's path is short (108 bytes with the end): a long one goes to the runtime folder.
    if (socket.toLocal8Bit().size() > 100)
        return runtimeName(QFileInfo(lockPath).absolutePath(), ".socket");
    return socket;
}

InstanceLock::~InstanceLock() {
    release();
}

void InstanceLock::release() {
    if (fd_ < 0)
        return;
    // The file goes while it is still locked, and only when it is still this lock's file: a
    // copy that opened it meanwhile finds it gone once it gets the lock, and tries again.
    const QByteArray name = QFile::encodeName(path_);
    struct stat held {
    }, named{};
    if (::fstat(fd_, &held) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(held, named))
        ::unlink(name.constData());
    ::close(fd_);
    fd_ = -1;
}

} // namespace program
