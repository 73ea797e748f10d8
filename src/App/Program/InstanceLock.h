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

    // Takes the lock of `folder` (created when missing); Closed when another copy holds it.
    static foundation::Result<std::unique_ptr<InstanceLock>> acquire(const QString &folder);
    ~InstanceLock();

    // Lets the lock go before the object ends (after the last write).
    void release();

private:
    explicit InstanceLock(std::unique_ptr<QLockFile> file) : file_(std::move(file)) {}
    std::unique_ptr<QLockFile> file_;
};

} // namespace program
