#pragma once
// One running copy per data folder: a lock file in the folder, held for the whole run, so two
// copies never write one store. The lock is the system's advisory lock on the file (flock), which
// ends with the process that holds it, however it ends: the file's bytes (the holder's process id,
// name and machine) only tell a person who holds it. A file that no running copy locks (left
// empty or half-written by a kill or a power cut, or naming a process that is gone) is taken over.
// When the folder cannot hold the lock (it cannot be written, also when a crash left a lock there
// that no running copy holds), the lock goes to the user's runtime folder under a name made from
// the data folder's path. Beside the lock is the local socket on which the running copy takes the
// arguments of a later one.

#include <QString>

#include <memory>

#include "Foundation/Result.h"

namespace program {

class InstanceLock {
public:
    static constexpr const char *kFileName = "quenwick.lock";

    // Takes the lock of `folder` (created when missing), waiting up to `waitMs` for another copy
    // to let it go; Closed when another copy still holds it, with that copy's socket path (a
    // QString) as the error's detail; Io when neither the folder nor the runtime folder can hold
    // the lock, with the folder (a QString) as the detail.
    static foundation::Result<std::unique_ptr<InstanceLock>> acquire(const QString &folder,
                                                                     int waitMs = 0);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Lets the lock go before the object ends (after the last write).
    void release();

    // The lock file, and the local socket beside it.
    const QString &path() const { return path_; }
    QString socketPath() const { return socketFor(path_); }
    static QString socketFor(const QString &lockPath);

private:
    InstanceLock(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    QString path_;
};

} // namespace program
