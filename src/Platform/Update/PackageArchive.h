// Unpacking an update package, a gzip tar of the installed tree, into a stage folder. Members are
// taken only as plain relative paths: an absolute path, a ".." component, a link that leads out
// of the stage, a write through a link, and device, pipe or socket members refuse the package.
// Owners are not restored and only the read, write and execute bits of a mode are kept (no
// setuid, setgid or sticky bit).
#pragma once

#include <QString>

#include <tl/expected.hpp>

namespace platformupdate {

struct UnpackError {
    enum class Kind {
        unreadable, // not a gzip tar, or cut short
        unsafe,     // a member the rules above refuse
        write,      // the stage could not be written
    };
    Kind kind;
    QString detail; // for logs
};

// Unpacks `package` into the existing folder `stage`. On failure the stage may hold part of the
// package; the caller removes it.
tl::expected<void, UnpackError> unpackPackage(const QString &package, const QString &stage);

} // namespace platformupdate
