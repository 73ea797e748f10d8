/*
 * Wraps SQLite's default file system in one that forwards its calls and can refuse those that need
 * room. Each open file is a File header with the real file object behind it in the same
 * allocation; the shim functions step over the header and call the real methods. Tests and SQLite
 * share only the diskFull flag, read anew at each write or growth. install() must run before a
 * database is opened, since files already open keep their own methods.
 */
#include "support/FullDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace testsupport {

namespace {

std::atomic<bool> diskFull{false};
sqlite3_vfs *real = nullptr;
// SQLite keeps pointers to this and to methods, so both have static storage and last as long as
// the process may use them.
sqlite3_vfs shim;
sqlite3_io_methods methods;

// Our file: the real one follows the header.
struct File {
    // Must stay the first member: SQLite hands back a sqlite3_file pointer, and asFile casts it to
    // the whole File.
    sqlite3_file base;
    sqlite3_file *inner() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *asFile(sqlite3_file *f) {
    return reinterpret_cast<File *>(f);
}

int shimClose(sqlite3_file *f) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods ? in->pMethods->xClose(in) : SQLITE_OK;
}
int shimRead(sqlite3_file *f, void *buf, int n, sqlite3_int64 off) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xRead(in, buf, n, off);
}
// Refuses before the real file is touched, so its content stays as it was. Overwriting existing
// bytes fails too, not only growth.
int shimWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
    if (diskFull)
        return SQLITE_FULL;
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xWrite(in, buf, n, off);
}
int shimTruncate(sqlite3_file *f, sqlite3_int64 size) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xTruncate(in, size);
}
int shimSync(sqlite3_file *f, int flags) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xSync(in, flags);
}
int shimFileSize(sqlite3_file *f, sqlite3_int64 *size) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xFileSize(in, size);
}
int shimLock(sqlite3_file *f, int level) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xLock(in, level);
}
int shimUnlock(sqlite3_file *f, int level) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xUnlock(in, level);
}
int shimCheckReservedLock(sqlite3_file *f, int *out) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xCheckReservedLock(in, out);
}
int shimFileControl(sqlite3_file *f, int op, void *arg) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xFileControl(in, op, arg);
}
int shimSectorSize(sqlite3_file *f) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xSectorSize(in);
}
int shimDeviceCharacteristics(sqlite3_file *f) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xDeviceCharacteristics(in);
}
int shimShmMap(sqlite3_file *f, int page, int size, int extend, void volatile **out) {
    // A full disk has no room to grow the shared-memory file either (as SQLite's own file
    // system says it).
    if (diskFull && extend)
        return SQLITE_IOERR_SHMSIZE;
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xShmMap(in, page, size, extend, out);
}
int shimShmLock(sqlite3_file *f, int offset, int n, int flags) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xShmLock(in, offset, n, flags);
}
void shimShmBarrier(sqlite3_file *f) {
    sqlite3_file *in = asFile(f)->inner();
    in->pMethods->xShmBarrier(in);
}
int shimShmUnmap(sqlite3_file *f, int deleteFlag) {
    sqlite3_file *in = asFile(f)->inner();
    return in->pMethods->xShmUnmap(in, deleteFlag);
}

int shimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags) {
    File *file = asFile(f);
    // Cleared so that pMethods reads as null unless the real open sets it; the line that picks our
    // methods depends on that.
    std::memset(file->inner(), 0, std::size_t(real->szOsFile));
    const int rc = real->xOpen(real, name, file->inner(), flags, outFlags);
    // SQLite calls xClose even when the open failed, as long as pMethods is set.
    file->base.pMethods = file->inner()->pMethods ? &methods : nullptr;
    return rc;
}

} // namespace

// A second run would find the shim itself as the default, real would point to it, and shimOpen
// would call itself without end; hence the once flag.
void FullDisk::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        real = sqlite3_vfs_find(nullptr);
        // The copy keeps the real functions for what is not replaced below, such as deleting files
        // and checking access.
        shim = *real;
        shim.zName = "full-disk";
        // SQLite allocates this many bytes per file: with a File of 8 bytes and a real object of
        // 120, it is 128.
        shim.szOsFile = int(sizeof(File)) + real->szOsFile;
        shim.xOpen = shimOpen;
        shim.pAppData = nullptr;
        methods = sqlite3_io_methods{};
        methods.iVersion = 2; // no memory-mapped pages
        methods.xClose = shimClose;
        methods.xRead = shimRead;
        methods.xWrite = shimWrite;
        methods.xTruncate = shimTruncate;
        methods.xSync = shimSync;
        methods.xFileSize = shimFileSize;
        methods.xLock = shimLock;
        methods.xUnlock = shimUnlock;
        methods.xCheckReservedLock = shimCheckReservedLock;
        methods.xFileControl = shimFileControl;
        methods.xSectorSize = shimSectorSize;
        methods.xDeviceCharacteristics = shimDeviceCharacteristics;
        methods.xShmMap = shimShmMap;
        methods.xShmLock = shimShmLock;
        methods.xShmBarrier = shimShmBarrier;
        methods.xShmUnmap = shimShmUnmap;
        // Registered last, once both tables are filled, because the 1 makes it the default for the
        // next open.
        sqlite3_vfs_register(&shim, 1);
    });
}

// Takes effect from the next call on, also for files already open through the shim.
void FullDisk::setFull(bool full) {
    diskFull = full;
}

bool FullDisk::full() {
    return diskFull;
}

} // namespace testsupport
