#include "Program/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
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

enum class Outcome { taken, held, failed };

// Whether the copy that the lock file names still runs, as far as this machine can tell: one on
// another machine is taken to run, a file that does not say whose it is to be no one's.
bool ownerRuns(const QLockFile &file) {
    qint64 pid = 0;
    QString host, name;
    if (!file.getLockInfo(&pid, &host, &name) || pid <= 0)
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return true;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // The number may have gone to another program since.
    QString running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    running.remove(QLatin1String(" (deleted)"));
    return running.isEmpty() || name.isEmpty() ||
           QFileInfo(running).fileName() == QFileInfo(name).fileName();
}

Outcome tryLock(QLockFile &file, const QString &folder, int waitMs) {
    // Never stale by age: only a lock whose process is gone is taken over.
    file.setStaleLockTime(0);
    if (file.tryLock(0))
        return Outcome::taken;
    if (file.error() != QLockFile::LockFailedError)
        return Outcome::failed;
    // A lock a crash left in a folder that cannot be written any more cannot be taken over, and
    // no one holds it.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0 && !ownerRuns(file))
        return Outcome::failed;
    if (waitMs > 0 && file.tryLock(waitMs))
        return Outcome::taken;
    return file.error() == QLockFile::LockFailedError ? Outcome::held : Outcome::failed;
}

} // namespace

foundation::Result<std::unique_ptr<InstanceLock>> InstanceLock::acquire(const QString &folder,
                                                                        int waitMs) {
    QDir().mkpath(folder); // a folder that cannot be made holds no lock: the runtime folder does
    const QString inFolder = QDir(folder).filePath(QLatin1String(kFileName));
    const QString inRuntime = runtimeName(folder, ".lock");
    for (const QString &path : {inFolder, inRuntime}) {
        auto file = std::make_unique<QLockFile>(path);
        switch (tryLock(*file, QFileInfo(path).absolutePath(), waitMs)) {
        case Outcome::taken:
            return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(file), path));
        case Outcome::held:
            return foundation::fail(foundation::ErrorKind::Closed,
                                    "another copy of the program uses " + folder.toStdString(),
                                    socketFor(path));
        case Outcome::failed:
            break;
        }
    }
    return foundation::fail(foundation::ErrorKind::Io, "cannot write the lock file in " +
                                                           folder.toStdString() +
                                                           " nor in the runtime folder");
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
    if (file_)
        file_->unlock();
    file_.reset();
}

} // namespace program
