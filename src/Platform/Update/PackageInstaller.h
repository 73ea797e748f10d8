// The last steps of a self-update on Linux, standing in for mounting a disk image, checking its
// code signature and swapping the application bundle. The program lives in a folder of its own
// laid out by `cmake --install` ("<prefix>/lib/quenwick", the home): each version is a whole tree
// there, with the marker its install rules write, and the link "current" names the tree that
// runs. The launcher on the PATH runs "current/bin/quenwick", so it reaches a whole program at
// every instant, on any POSIX file system:
//  - the release signature is checked before anything is unpacked;
//  - the package is unpacked into a new tree in the home, which must hold the program its own
//    marker names;
//  - the link "previous" is pointed at the running tree (the one backup kept), then "current" at
//    the new one: each by one atomic rename of a fresh link over the old;
//  - the new program is started directly (no shell) with kAfterUpdateArgument, so that it waits
//    for the running copy to let go of the data folder; when it cannot start, both links are
//    put back and the new tree goes;
//  - the tree the backup named before goes.
// The caller then quits. A program run from its build tree has no marker and does not update.
// The package is downloaded into the home's own folder "downloads", which only the learner can
// enter, as a file only the learner can read or write, and unpacked from the descriptor it was
// written through, hashed as it is read: what is unpacked is what was checked, and each install
// keeps its own downloads. The stage is the learner's alone until it is whole.
// The updater's lock (lock()) is held from the download to the end of the swap; each start
// repairs what a stopped update left behind (repair()), but only while it can take that lock.
#pragma once

#include "Platform/Update/PackageArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <tl/expected.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace platformupdate {

// Relative to a tree's root. It says what the tree holds: the line "program=<path>" names the
// program relative to the root ("bin/quenwick" without it). A tree is whole when it holds that.
inline constexpr const char *kInstallMarker = "share/quenwick/install-tree";
// In the home: the tree that runs, and the one backup.
inline constexpr const char *kCurrentLink = "current";
inline constexpr const char *kPreviousLink = "previous";
// In the home: the packages being downloaded (0700; each package 0600).
inline constexpr const char *kDownloadsFolder = "downloads";
// Given to the program started after an update.
inline constexpr const char *kAfterUpdateArgument = "--after-update";
// The updater's lock, in the home beside "current": every copy of one install meets it, whatever
// its session.
inline constexpr const char *kUpdateLockFile = "update.lock";
// How long that program waits for the old copy to let the data folder go.
inline constexpr int kAfterUpdateLockWaitMs = 10 * 1000;

// The points between the steps of a swap.
enum class SwapStep {
    backedUp, // "previous" names the running tree; "current" still does too
    switched, // "current" names the new tree
    started,  // the new program was started
};

struct InstallError {
    enum class Kind {
        notInstalled, // no marked tree with a "current" link above the running program
        notWritable,  // the home; `detail` is its path
        busy,         // another update holds the updater's lock
        lockFile,     // the updater's lock file cannot be used; `detail` says why
        unsafeFolder, // others may write the install's folder or one above it up to the prefix,
                      // and it is not the learner's to mend; `detail` is its path
        badSignature,
        download,   // the package file could not be made; `detail` says why
        digest,     // the bytes unpacked are not those checked
        unreadable, // the package cannot be opened or holds a member that is refused
        noProgram,  // the package lacks the program
        stageWrite, // the new tree could not be written
        swap,       // a link could not be changed; everything was put back
        start,      // the new program did not start; everything was put back
    };
    Kind kind;
    QString detail;
};

template <class T> using InstallResult = tl::expected<T, InstallError>;

struct InstallTree {
    QString home;    // absolute, no trailing "/"
    QString root;    // the running tree, absolute
    QString program; // the running program's path relative to `root`
};

// The updater's lock, across processes (flock on a file of the user's own in the install's home):
// one update at a time, and no repair beside it; repairs may run beside each other. A killed holder
// lets go with its last descriptor.
class UpdateLock {
public:
    enum class Holder { update, repair };
    // Waits up to `waitMs` for the lock; none when it stays held against `holder` or the file
    // cannot be opened, with the reason in `why` ("held by this copy", "held by another copy" or
    // what is wrong with the file). What stands at `path` and cannot be the learner's lock file
    // (a link, a file of another user's or root's) is replaced by a new one.
    static std::unique_ptr<UpdateLock> take(const QString &path, int waitMs,
                                            Holder holder = Holder::update, QString *why = nullptr);
    // The lock of the install whose home is `home`.
    static QString pathIn(const QString &home);
    ~UpdateLock();
    UpdateLock(const UpdateLock &) = delete;
    UpdateLock &operator=(const UpdateLock &) = delete;

private:
    UpdateLock(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    QString path_;
};

// A package being downloaded: a new file in the home's downloads folder, open for reading and
// writing. Removed when it goes, with the folder once that is empty.
class DownloadFile {
public:
    ~DownloadFile();
    DownloadFile(const DownloadFile &) = delete;
    DownloadFile &operator=(const DownloadFile &) = delete;

    int fd() const { return fd_; }
    const QString &path() const { return path_; }
    // Appends `size` bytes; false (errno set) when the file refuses them.
    bool write(const char *bytes, qint64 size);

private:
    friend class PackageInstaller;
    DownloadFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    QString path_;
};

class PackageInstaller {
public:
    struct Options {
        QByteArray publicKey; // empty: the built-in release key
        QString programPath;  // empty: the running program
        QString lockPath;     // empty: UpdateLock::pathIn() the running install's home
        std::function<bool(const QString &folder)> writable; // none: the file system's answer
        std::function<bool(const QString &program, const QStringList &arguments)>
            start; // none: QProcess::startDetached
        // Asked after each step of a swap; false stops the swap there and then, as a kill would
        // (tests). None: always go on.
        std::function<bool(SwapStep)> goOn;
        UnpackLimits limits;
        int lockWaitMs = 5000; // how long lock() waits for a repair to let the lock go
    };

    PackageInstaller();
    explicit PackageInstaller(Options options);

    // The install holding the running program, and whether its home can take a new tree. The
    // folders from the home up to the prefix must not be writable by others: the learner's own
    // are mended, another's refuses (unsafeFolder).
    InstallResult<InstallTree> locate() const;

    // The updater's lock, held by the caller for the whole update.
    InstallResult<std::unique_ptr<UpdateLock>> lock() const;

    InstallResult<void> verify(const QString &version, const QString &sha256,
                               const QString &signature) const;

    // A new package file for `version` in the downloads folder of `tree`'s home, which is made
    // when missing and must be the learner's own folder; held under the updater's lock.
    InstallResult<std::unique_ptr<DownloadFile>> createDownload(const InstallTree &tree,
                                                                const QString &version) const;

    // Unpacks the package open on `package`, which must hash to `sha256` (hexadecimal, case and
    // surrounding white space aside), into a new tree in the home named after `version`; returns
    // its path. Nothing is left behind on failure.
    InstallResult<QString> stage(int package, const QString &sha256, const InstallTree &tree,
                                 const QString &version = {}) const;

    // Makes the staged tree the current one, keeping the running one as the backup, and starts
    // the new program. Only a tree of the learner's that others cannot write is swapped in, and
    // only while the name "current" takes still names it. On failure the install is as it was.
    InstallResult<void> swapAndStart(const QString &stage, const InstallTree &tree) const;

    // What an update stopped half-way leaves, mended at start: a "current" link that names no
    // whole tree (one that holds the program its own marker names) is pointed at the backup (else
    // at the running tree), and every tree that neither link names is removed, as is the
    // downloads folder with what it holds (or a link or file in its place). The running tree is
    // never removed. Nothing happens outside an install, in one whose folders others may write
    // and that are not the learner's to mend, nor while an update holds the updater's lock;
    // nothing outside this install's home is touched.
    void repair() const;

    // The name of a downloaded package of `version`, unique.
    static QString downloadName(const QString &version);

private:
    // The marked tree holding the running program, wherever it lies.
    std::optional<InstallTree> runningTree() const;
    QString lockPath(const InstallTree &tree) const;

    Options options_;
};

} // namespace platformupdate
