#include "Program/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

Outcome tryLock(QLockFile &file, int waitMs) {
    // Never stale by age: only a lock whose process is gone is taken over.
    file.setStaleLockTime(0);
    if (file.tryLock(waitMs))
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
        switch (tryLock(*file, waitMs)) {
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
