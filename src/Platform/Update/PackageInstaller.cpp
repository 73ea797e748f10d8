#include "Platform/Update/PackageInstaller.h"

#include "Platform/Update/PackageArchive.h"
#include "Platform/Update/ReleaseSignature.h"
#include "Platform/Update/ReleaseVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace platformupdate {

namespace {

using InstallKind = InstallError::Kind;

tl::unexpected<InstallError> installFault(InstallKind kind, QString detail = {}) {
    return tl::unexpected(InstallError{kind, std::move(detail)});
}

// The tree is searched for this many folders above the program.
constexpr int kMarkerSearchDepth = 4;
// A marker is a line or two.
constexpr qint64 kMaxMarkerBytes = 4096;
constexpr const char *kMarkerProgramKey = "program=";

const QString kUuid =
    QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

QString lastError() {
    return QString::fromLocal8Bit(strerror(errno));
}

// The name the link `name` in `home` holds; empty when it is not a link.
QString linkTarget(const QString &home, const char *name) {
    const QByteArray path = QFile::encodeName(home + QLatin1Char('/') + QLatin1String(name));
    char buffer[4096];
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer);
    if (n <= 0 || n == ssize_t(sizeof buffer))
        return {};
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

// Points the link `name` in `home` at `target` at once: a fresh link renamed over the old one.
bool relink(const QString &home, const char *name, const QString &target) {
    const QByteArray fresh =
        QFile::encodeName(home + QStringLiteral("/.") + QLatin1String(name) + QLatin1Char('-') +
                          QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QByteArray path = QFile::encodeName(home + QLatin1Char('/') + QLatin1String(name));
    if (::symlink(QFile::encodeName(target).constData(), fresh.constData()) != 0)
        return false;
    if (::rename(fresh.constData(), path.constData()) != 0) {
        const int why = errno;
        ::unlink(fresh.constData());
        errno = why;
        return false;
    }
    return true;
}

// The program a tree holds, relative to its root, as its marker says: the line
// "program=<path>", or "bin/quenwick" for a marker without one (as the install rules wrote before
// the line was added). None when the marker is missing or not one, or names a path that leaves
// the tree.
std::optional<QString> markedProgram(const QString &root) {
    QFile marker(root + QLatin1Char('/') + QLatin1String(kInstallMarker));
    const QFileInfo info(marker.fileName());
    if (info.isSymLink() || !info.isFile() || info.size() > kMaxMarkerBytes ||
        !marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString program = QStringLiteral("bin/quenwick");
    for (const QByteArray &line : marker.read(kMaxMarkerBytes).split('\n')) {
        if (!line.startsWith(kMarkerProgramKey))
            continue;
        program = QString::fromUtf8(line.mid(int(qstrlen(kMarkerProgramKey)))).trimmed();
        if (program.isEmpty() || program.startsWith(QLatin1Char('/')) ||
            QDir::cleanPath(program) != program || program.startsWith(QLatin1String("../")) ||
            program == QLatin1String(".."))
            return std::nullopt;
    }
    return program;
}

// The tree's own program, as its marker names it, when that is an executable file (not a link).
std::optional<QString> treeProgram(const QString &root) {
    const auto program = markedProgram(root);
    if (!program)
        return std::nullopt;
    const QFileInfo exe(root + QLatin1Char('/') + *program);
    if (exe.isSymLink() || !exe.isFile() || !exe.isExecutable())
        return std::nullopt;
    return program;
}

// Whether `name` in `home` is a whole tree: a folder (not a link) whose marker names a program it
// holds.
bool wholeTree(const QString &home, const QString &name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return false;
    const QString root = home + QLatin1Char('/') + name;
    return QFileInfo(root).isDir() && !QFileInfo(root).isSymLink() && treeProgram(root);
}

// A tree's folder name for `version`: the version itself (never hidden, a link's name nor a
// path), or "update" for none.
QString treeName(const QString &version) {
    return isReleaseVersion(version) ? version : QStringLiteral("update");
}

// The first of the install's folders, from `home` up to the prefix (its grandparent), that others
// may write: one of the learner's own is mended instead (it loses the group's and others' write).
// A folder with the sticky bit keeps others from moving what is the learner's in it.
std::optional<QString> secureFolders(const QString &home) {
    QString at = home;
    for (int up = 0; up < 3; ++up) {
        const int fd = ::open(QFile::encodeName(at).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            if (fd >= 0)
                ::close(fd);
            return at;
        }
        bool open = (st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0;
        if (open && st.st_uid == ::geteuid()) {
            open = ::fchmod(fd, st.st_mode & 07755) != 0;
            if (!open)
                qWarning("Update: others could write %s; it is the learner's alone now",
                         qUtf8Printable(at));
        }
        ::close(fd);
        if (open)
            return at;
        if (QDir(at).isRoot())
            break;
        at = QFileInfo(at).path();
    }
    return std::nullopt;
}

} // namespace

namespace {

// The lock files this process holds, by path: a repair beside this copy's own update is told apart
// from one beside another copy's.
QStringList &heldHere() {
    static QStringList paths;
    return paths;
}

// Whether `st` can be the learner's lock file.
bool learnersLockFile(const struct stat &st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Removes what stands at `path` where it cannot be the learner's lock file (a link, another
// user's file, a file root left behind, a pipe); copies doing the same meet on a lock on the
// folder, so that none removes a file another has made meanwhile. Empty, or why it cannot;
// `openError` (the open's errno, or 0) is the reason when nothing stands there at all.
QString clearForeignLock(const QString &path, int openError) {
    const QByteArray name = QFile::encodeName(path);
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return lastError();
    const auto closeDir = qScopeGuard([dir] { ::close(dir); });
    while (::flock(dir, LOCK_EX) != 0)
        if (errno != EINTR)
            return lastError();
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return errno != ENOENT ? lastError()
               : openError     ? QString::fromLocal8Bit(strerror(openError))
                               : QString();
    if (learnersLockFile(st))
        return {}; // another copy has put it right
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder stands where the lock file goes");
    if (::unlink(name.constData()) != 0)
        return lastError();
    qWarning("Update: %s was not the learner's own lock file; a new one is made", name.constData());
    return {};
}

} // namespace

std::unique_ptr<UpdateLock> UpdateLock::take(const QString &path, int waitMs, Holder holder,
                                             QString *why) {
    const auto refuse = [why](QString reason) -> std::unique_ptr<UpdateLock> {
        if (why)
            *why = std::move(reason);
        return nullptr;
    };
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer waited;
    waited.start();
    const int kind = holder == Holder::update ? LOCK_EX : LOCK_SH;
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !learnersLockFile(st)) {
            const int error = fd < 0 ? errno : 0;
            if (fd >= 0)
                ::close(fd);
            else if (error != ELOOP && error != EACCES && error != EPERM && error != EISDIR &&
                     error != ENXIO)
                return refuse(QString::fromLocal8Bit(strerror(error)));
            if (const QString cleared = clearForeignLock(path, error); !cleared.isEmpty())
                return refuse(cleared);
            continue;
        }
        while (::flock(fd, kind | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= waitMs) {
                ::close(fd);
                return refuse(heldHere().contains(path) ? QStringLiteral("held by this copy")
                                                        : QStringLiteral("held by another copy"));
            }
            ::usleep(20 * 1000);
        }
        // A file put right by another copy meanwhile is not the lock any more.
        struct stat named {};
        if (::lstat(name.constData(), &named) != 0 || named.st_dev != st.st_dev ||
            named.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        heldHere().append(path);
        return std::unique_ptr<UpdateLock>(new UpdateLock(fd, path));
    }
    return refuse(QStringLiteral("the lock file keeps changing"));
}

QString UpdateLock::pathIn(const QString &home) {
    return home + QLatin1Char('/') + QLatin1String(kUpdateLockFile);
}

UpdateLock::~UpdateLock() {
    heldHere().removeOne(path_);
    ::close(fd_);
}

PackageInstaller::PackageInstaller() : PackageInstaller(Options{}) {}

PackageInstaller::PackageInstaller(Options options) : options_(std::move(options)) {
    if (options_.publicKey.isEmpty())
        options_.publicKey = builtInReleaseKey();
    if (options_.programPath.isEmpty())
        options_.programPath = QCoreApplication::applicationFilePath();
    if (!options_.writable) {
        options_.writable = [](const QString &folder) {
            return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
        };
    }
    if (!options_.start) {
        options_.start = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments, QFileInfo(program).path());
        };
    }
}

InstallResult<InstallTree> PackageInstaller::locate() const {
    auto tree = runningTree();
    if (!tree)
        return installFault(InstallKind::notInstalled, options_.programPath);
    if (!options_.writable(tree->home))
        return installFault(InstallKind::notWritable, tree->home);
    if (const auto unsafe = secureFolders(tree->home))
        return installFault(InstallKind::unsafeFolder, *unsafe);
    return *tree;
}

QString PackageInstaller::lockPath(const InstallTree &tree) const {
    return options_.lockPath.isEmpty() ? UpdateLock::pathIn(tree.home) : options_.lockPath;
}

InstallResult<std::unique_ptr<UpdateLock>> PackageInstaller::lock() const {
    const auto tree = runningTree();
    if (!tree)
        return installFault(InstallKind::notInstalled, options_.programPath);
    const QString path = lockPath(*tree);
    QString why;
    auto held = UpdateLock::take(path, options_.lockWaitMs, UpdateLock::Holder::update, &why);
    if (!held)
        return why.startsWith(QLatin1String("held by"))
                   ? installFault(InstallKind::busy, path)
                   : installFault(InstallKind::lockFile, path + QStringLiteral(": ") + why);
    return held;
}

InstallResult<void> PackageInstaller::verify(const QString &version, const QString &sha256,
                                             const QString &signature) const {
    if (!releaseSignatureValid(options_.publicKey, version, sha256, signature))
        return installFault(InstallKind::badSignature);
    return {};
}

DownloadFile::~DownloadFile() {
    ::close(fd_);
    ::unlink(QFile::encodeName(path_).constData());
    // Once the last package is gone.
    ::rmdir(QFile::encodeName(QFileInfo(path_).path()).constData());
}

bool DownloadFile::write(const char *bytes, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= n;
    }
    return true;
}

InstallResult<std::unique_ptr<DownloadFile>>
PackageInstaller::createDownload(const InstallTree &tree, const QString &version) const {
    const QString folder = tree.home + QLatin1Char('/') + QLatin1String(kDownloadsFolder);
    const auto failed = [](const QString &path, const QString &why) {
        return installFault(InstallKind::download, path + QStringLiteral(": ") + why);
    };
    const QByteArray encoded = QFile::encodeName(folder);
    // A link or a file where the folder goes is a stray, as the start-up repair finds them.
    struct stat at {};
    if (::lstat(encoded.constData(), &at) == 0 && !S_ISDIR(at.st_mode) &&
        ::unlink(encoded.constData()) != 0)
        return failed(folder, lastError());
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return failed(folder, lastError());
    const int dir = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return failed(folder, lastError());
    const auto closeDir = qScopeGuard([dir] { ::close(dir); });
    struct stat st {};
    if (::fstat(dir, &st) != 0)
        return failed(folder, lastError());
    if (st.st_uid != ::getuid())
        return failed(folder, QStringLiteral("not the user's own folder"));
    // Only the learner may enter it, whatever made it.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(dir, 0700) != 0)
        return failed(folder, lastError());
    const QString name = downloadName(version);
    const int fd = ::openat(dir, QFile::encodeName(name).constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(folder + QLatin1Char('/') + name, lastError());
    return std::unique_ptr<DownloadFile>(new DownloadFile(fd, folder + QLatin1Char('/') + name));
}

InstallResult<QString> PackageInstaller::stage(int package, const QString &sha256,
                                               const InstallTree &tree,
                                               const QString &version) const {
    // A name no tree, link or leftover has yet; the learner's alone until it is whole.
    const QString base = tree.home + QLatin1Char('/') + treeName(version);
    QString stage = base;
    for (int n = 2; ::mkdir(QFile::encodeName(stage).constData(), 0700) != 0; ++n) {
        if (errno != EEXIST || n > 100)
            return installFault(InstallKind::stageWrite,
                                stage + QStringLiteral(": ") + lastError());
        stage = base + QLatin1Char('-') + QString::number(n);
    }
    // The stage's own folder, whatever its name comes to name.
    const int stageFd = ::open(QFile::encodeName(stage).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const auto closeStage = qScopeGuard([stageFd] {
        if (stageFd >= 0)
            ::close(stageFd);
    });
    auto fail = [&](InstallKind kind, QString detail) {
        QDir(stage).removeRecursively();
        return installFault(kind, std::move(detail));
    };
    if (stageFd < 0)
        return fail(InstallKind::stageWrite, stage + QStringLiteral(": ") + lastError());
    const auto unpacked = unpackPackage(package, stage, options_.limits);
    if (!unpacked) {
        const InstallKind kind = unpacked.error().kind == UnpackError::Kind::write
                                     ? InstallKind::stageWrite
                                     : InstallKind::unreadable;
        return fail(kind, unpacked.error().detail);
    }
    if (*unpacked != sha256.trimmed().toLower())
        return fail(InstallKind::digest, *unpacked);
    if (!markedProgram(stage))
        return fail(InstallKind::noProgram, QString::fromLatin1(kInstallMarker));
    if (!treeProgram(stage))
        return fail(InstallKind::noProgram, *markedProgram(stage));
    if (::fchmod(stageFd, 0755) != 0)
        return fail(InstallKind::stageWrite, stage + QStringLiteral(": ") + lastError());
    return stage;
}

InstallResult<void> PackageInstaller::swapAndStart(const QString &stage,
                                                   const InstallTree &tree) const {
    const auto goOn = [this](SwapStep step) { return !options_.goOn || options_.goOn(step); };
    const auto stopped = [] { return installFault(InstallKind::swap, QStringLiteral("stopped")); };
    const QString fresh = QFileInfo(stage).fileName();
    const QString running = QFileInfo(tree.root).fileName();
    const QString wasPrevious = linkTarget(tree.home, kPreviousLink);
    // Puts "previous" back as it was (or removes it) and removes the new tree.
    const auto undo = [&](InstallKind kind, QString why) {
        if (wasPrevious.isEmpty())
            ::unlink(QFile::encodeName(tree.home + QStringLiteral("/previous")).constData());
        else
            relink(tree.home, kPreviousLink, wasPrevious);
        QDir(stage).removeRecursively();
        return installFault(kind, std::move(why));
    };

    if (const auto unsafe = secureFolders(tree.home))
        return installFault(InstallKind::unsafeFolder, *unsafe);
    // The tree swapped in is the one checked: held by its descriptor, the learner's own and
    // writable by the learner alone, and still the one its name names once "current" does.
    const int stageFd = ::open(QFile::encodeName(stage).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const auto closeStage = qScopeGuard([stageFd] {
        if (stageFd >= 0)
            ::close(stageFd);
    });
    struct stat staged {};
    if (stageFd < 0 || ::fstat(stageFd, &staged) != 0 || staged.st_uid != ::geteuid() ||
        (staged.st_mode & 022) != 0 || QFileInfo(stage).path() != tree.home)
        return installFault(InstallKind::swap, stage + QStringLiteral(": not the checked tree"));
    const auto stillStaged = [&] {
        struct stat named {};
        return ::lstat(QFile::encodeName(tree.home + QLatin1Char('/') + fresh).constData(),
                       &named) == 0 &&
               named.st_dev == staged.st_dev && named.st_ino == staged.st_ino;
    };

    if (!relink(tree.home, kPreviousLink, running)) {
        const QString why = lastError();
        QDir(stage).removeRecursively();
        return installFault(InstallKind::swap, why);
    }
    if (!goOn(SwapStep::backedUp))
        return stopped();
    if (!relink(tree.home, kCurrentLink, fresh))
        return undo(InstallKind::swap, lastError());
    if (!stillStaged()) {
        relink(tree.home, kCurrentLink, running);
        return undo(InstallKind::swap, stage + QStringLiteral(": not the checked tree"));
    }
    if (!goOn(SwapStep::switched))
        return stopped();

    const QString program = stage + QLatin1Char('/') + treeProgram(stage).value_or(tree.program);
    if (!options_.start(program, {QString::fromLatin1(kAfterUpdateArgument)})) {
        if (!relink(tree.home, kCurrentLink, running))
            return installFault(InstallKind::start, program); // the new tree stays current
        return undo(InstallKind::start, program);
    }
    if (!goOn(SwapStep::started))
        return stopped();
    // The tree the backup named before, unless it is still in use.
    if (!wasPrevious.isEmpty() && wasPrevious != running && wasPrevious != fresh &&
        !wasPrevious.contains(QLatin1Char('/')) && !wasPrevious.startsWith(QLatin1Char('.')))
        QDir(tree.home + QLatin1Char('/') + wasPrevious).removeRecursively();
    return {};
}

std::optional<InstallTree> PackageInstaller::runningTree() const {
    const QString program = QFileInfo(options_.programPath).canonicalFilePath();
    if (program.isEmpty())
        return std::nullopt;
    QDir dir = QFileInfo(program).dir();
    for (int i = 0; i < kMarkerSearchDepth; ++i) {
        if (QFileInfo(dir.filePath(QString::fromLatin1(kInstallMarker))).isFile()) {
            const QString root = dir.absolutePath();
            const QString home = QFileInfo(root).path();
            // Only a tree in a home with its "current" link: the layout the install rules make.
            if (QDir(root).isRoot() ||
                !QFileInfo(home + QLatin1Char('/') + QLatin1String(kCurrentLink)).isSymLink())
                return std::nullopt;
            return InstallTree{home, root, dir.relativeFilePath(program)};
        }
        if (!dir.cdUp())
            break;
    }
    return std::nullopt;
}

void PackageInstaller::repair() const {
    const auto running = runningTree();
    if (!running)
        return;
    const QString &home = running->home;
    if (const auto unsafe = secureFolders(home)) {
        qWarning("Update: others may write %s; nothing is repaired", qUtf8Printable(*unsafe));
        return;
    }
    QString why;
    const auto held = UpdateLock::take(lockPath(*running), 0, UpdateLock::Holder::repair, &why);
    if (!held) {
        qInfo("Update: the update lock is %s; nothing is repaired now", qUtf8Printable(why));
        return;
    }
    const QString runningName = QFileInfo(running->root).fileName();
    QString current = linkTarget(home, kCurrentLink);
    QString previous = linkTarget(home, kPreviousLink);
    if (!wholeTree(home, previous)) {
        if (!previous.isEmpty())
            ::unlink(QFile::encodeName(home + QStringLiteral("/previous")).constData());
        previous.clear();
    }
    if (!wholeTree(home, current)) {
        const QString to = previous.isEmpty() ? runningName : previous;
        if (relink(home, kCurrentLink, to)) {
            qWarning("Update: the current tree was missing; %s runs now", qUtf8Printable(to));
            current = to;
        }
    }
    const QRegularExpression freshLink(QStringLiteral("^\\.(current|previous)-") + kUuid +
                                       QStringLiteral("$"));
    const QDir dir(home);
    for (const QString &entry :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = dir.filePath(entry);
        const QFileInfo info(path);
        if (freshLink.match(entry).hasMatch() && info.isSymLink()) {
            ::unlink(QFile::encodeName(path).constData());
            continue;
        }
        // The downloads folder's place taken by a link or a file: no update could download.
        if (entry == QLatin1String(kDownloadsFolder) && (info.isSymLink() || !info.isDir())) {
            ::unlink(QFile::encodeName(path).constData());
            continue;
        }
        if (info.isSymLink() || !info.isDir() || entry == current || entry == previous ||
            entry == runningName)
            continue;
        // A stage left half-way, or the downloads folder with the packages of a stopped update.
        QDir(path).removeRecursively();
    }
}

QString PackageInstaller::downloadName(const QString &version) {
    return QStringLiteral("Quenwick-%1-%2.tar.gz")
        .arg(treeName(version), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace platformupdate
