#include "Program/InstanceLock.h"

#include <QDir>

namespace program {

foundation::Result<std::unique_ptr<InstanceLock>> InstanceLock::acquire(const QString &folder,
                                                                        int waitMs) {
    if (!QDir().mkpath(folder))
        return foundation::fail(foundation::ErrorKind::Io,
                                "cannot create the data folder " + folder.toStdString());
    auto file = std::make_unique<QLockFile>(QDir(folder).filePath(QLatin1String(kFileName)));
    // Never stale by age: only a lock whose process is gone is taken over.
    file->setStaleLockTime(0);
    if (file->tryLock(waitMs))
        return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(file)));
    if (file->error() == QLockFile::LockFailedError)
        return foundation::fail(foundation::ErrorKind::Closed,
                                "another copy of the program uses " + folder.toStdString());
    return foundation::fail(foundation::ErrorKind::Io,
                            "cannot write the lock file in " + folder.toStdString());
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
