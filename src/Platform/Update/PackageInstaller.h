// The last steps of a self-update on Linux, standing in for mounting a disk image, checking its
// code signature and swapping the application bundle. The program lives in a tree laid out by
// `cmake --install` (found by the marker its install rules write); an update replaces that tree
// whole:
//  - the release signature is checked before anything is unpacked;
//  - the package is unpacked into a stage folder beside the install, which must hold the
//    program at the running one's path inside the tree;
//  - the stage and the install trade places in one atomic exchange, so the install is always
//    one whole tree, old or new; the old tree then becomes "<install>-backup-<unix seconds>",
//    the one backup kept (older ones are removed);
//  - the new program is started directly (no shell) with kAfterUpdateArgument, so that it waits
//    for the running copy to let go of the data folder; when it cannot start, the old tree is
//    exchanged back.
// The caller then quits. A program run from its build tree has no marker and does not update.
// Each start repairs what a stopped update left behind (repair()).
#pragma once

#include "Platform/Update/PackageArchive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <tl/expected.hpp>

#include <functional>
#include <optional>

namespace platformupdate {

// Relative to the install's root.
inline constexpr const char *kInstallMarker = "share/quenwick/install-tree";
// Given to the program started after an update.
inline constexpr const char *kAfterUpdateArgument = "--after-update";
// How long that program waits for the old copy to let the data folder go.
inline constexpr int kAfterUpdateLockWaitMs = 10 * 1000;

// The points between the steps of a swap.
enum class SwapStep {
    exchanged,    // the new tree is the install; the old one still has the stage's name
    installMoved, // without the exchange only: the old tree is the backup, no install yet
    backedUp,     // the old tree is the backup, the new one the install
    started,      // the new program was started
};

struct InstallError {
    enum class Kind {
        notInstalled, // no marker above the running program
        notWritable,  // the folder holding the install; `detail` is its path
        badSignature,
        unreadable, // the package cannot be opened or holds a member that is refused
        noProgram,  // the package lacks the program
        stageWrite, // the stage could not be written
        swap,       // renaming failed; everything was put back
        start,      // the new program did not start; everything was put back
    };
    Kind kind;
    QString detail;
};

template <class T> using InstallResult = tl::expected<T, InstallError>;

struct InstallTree {
    QString root;    // absolute, no trailing "/"
    QString program; // the running program's path relative to `root`
};

class PackageInstaller {
public:
    struct Options {
        QByteArray publicKey;                                // empty: the built-in release key
        QString programPath;                                 // empty: the running program
        std::function<bool(const QString &folder)> writable; // none: the file system's answer
        std::function<bool(const QString &program, const QStringList &arguments)>
            start;                          // none: QProcess::startDetached
        std::function<qint64()> nowSeconds; // none: the system clock
        // Asked after each step of a swap; false stops the swap there and then, as a kill would
        // (tests). None: always go on.
        std::function<bool(SwapStep)> goOn;
        // As on a file system without the atomic exchange (tests): the swap falls back to two
        // renames, with a moment without an install that repair() mends.
        bool noExchange = false;
        UnpackLimits limits;
    };

    PackageInstaller();
    explicit PackageInstaller(Options options);

    // The install holding the running program, and whether its parent folder can take the stage
    // and the backup.
    InstallResult<InstallTree> locate() const;

    InstallResult<void> verify(const QString &version, const QString &sha256,
                               const QString &signature) const;

    // Unpacks `package` into a new stage folder beside the install; returns its path. Nothing
    // is left behind on failure.
    InstallResult<QString> stage(const QString &package, const InstallTree &tree) const;

    // Swaps the stage in, keeping the old tree as the backup, and starts the new program.
    // On failure the install is as it was and the stage is removed.
    InstallResult<void> swapAndStart(const QString &stage, const InstallTree &tree) const;

    // What an update stopped half-way leaves, mended at start while no update runs: a missing
    // install is restored from the newest backup, stages are removed, one backup is kept, and
    // this user's downloaded packages in `downloads` are removed. The running tree is never
    // removed. Nothing happens outside an install.
    void repair(const QString &downloads) const;

    // The name of a downloaded package of `version`, unique, for repair() to recognise.
    static QString downloadName(const QString &version);
    // Removes this user's downloaded packages (named by downloadName()) from `folder`.
    static void removeStaleDownloads(const QString &folder);

private:
    // The marked tree holding the running program, wherever it lies.
    std::optional<InstallTree> runningTree() const;

    Options options_;
};

} // namespace platformupdate
