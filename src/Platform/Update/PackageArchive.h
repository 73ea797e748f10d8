// Unpacking an update package, a gzip tar of the installed tree, into a stage folder. Members are
// taken only as plain relative paths: an absolute path, a ".." component, a write through a link,
// and device, pipe or socket members refuse the package. A link's target is walked component by
// component against what is already in the stage: one that leaves the stage or passes through
// another link is refused, whether or not its final target exists (a link as the last component
// makes a chain, each link checked alone); every link is walked again once all members are in
// place, as a later member may turn a component into a link. Owners are not restored and only
// the read, write and execute bits of a mode are kept (no setuid, setgid or sticky bit), and
// nothing is ever writable by others. The unpacked bytes and the number of members are capped.
// The package is read once, from its descriptor, and every byte read is hashed: the caller
// compares that digest with the one it checked, so what was unpacked is what was checked.
#pragma once

#include <QString>

#include <tl/expected.hpp>

namespace platformupdate {

struct UnpackError {
    enum class Kind {
        unreadable, // not a gzip tar, or cut short
        unsafe,     // a member the rules above refuse
        tooLarge,   // past one of the caps
        write,      // the stage could not be written
    };
    Kind kind;
    QString detail; // for logs
};

struct UnpackLimits {
    qint64 totalBytes = qint64(768) * 1024 * 1024; // the sum of the members' sizes, holes included
    qint64 members = 20000;
};

// Unpacks the package open on `package` (read from its start to its end, whatever the
// descriptor's offset) into the existing folder `stage`; returns the SHA-256 of every byte read,
// in lower-case hexadecimal. On failure the stage may hold part of the package; the caller
// removes it.
tl::expected<QString, UnpackError> unpackPackage(int package, const QString &stage,
                                                 const UnpackLimits &limits = {});

} // namespace platformupdate
