// A disk that can be made full: an SQLite file system over the real one whose writes fail with
// SQLITE_FULL (as on a full disk) while it is full, and whose shared-memory files cannot grow
// then (SQLITE_IOERR_SHMSIZE). `install` makes it SQLite's default, so every
// store opened afterwards in this process runs over it, the program's own included.
#pragma once

namespace testsupport {

class FullDisk {
public:
    // Makes the file system SQLite's default (once per process).
    static void install();
    static void setFull(bool full);
    static bool full();
};

} // namespace testsupport
