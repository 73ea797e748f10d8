#pragma once
// One running copy per data folder: a lock file in the folder, held for the whole run, so two
// copies never write one store. A lock left by a process that no longer runs is taken over.

#include <QLockFile>
#include <QString>

#include <memory>

#include "Foundation/Result.h"

namespace program {

class InstanceLock {
public:
    static constexpr const char *kFileName = "quenwick.lock";

    // Takes the lock of `folder` (created when missing), waiting up to `waitMs` for another copy
    // to let it go; Closed when another copy still holds it.
    static foundation::Result<std::unique_ptr<InstanceLock>> acquire(const QString &folder,
                                                                     int waitMs = 0);
    ~InstanceLock();

    // Lets the lock go before the object ends (after the last write).
    void release();

private:
    explicit InstanceLock(std::unique_ptr<QLockFile> file) : file_(std::move(file)) {}
    std::unique_ptr<QLockFile> file_;
};

} // namespace program
