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

} // namespace

std::unique_ptr<UpdateLock> UpdateLock::take(const QString &path, int waitMs, Holder holder) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return nullptr;
    }
    QElapsedTimer waited;
    waited.start();
    const int kind = holder == Holder::update ? LOCK_EX : LOCK_SH;
    while (::flock(fd, kind | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() >= waitMs) {
            ::close(fd);
            return nullptr;
        }
        ::usleep(20 * 1000);
    }
    return std::unique_ptr<UpdateLock>(new UpdateLock(fd));
}

QString UpdateLock::pathIn(const QString &home) {
    return home + QLatin1Char('/') + QLatin1String(kUpdateLockFile);
}

UpdateLock::~UpdateLock() {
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
    auto held = UpdateLock::take(path, options_.lockWaitMs);
    if (!held)
        return installFault(InstallKind::busy, path);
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
    auto fail = [&](InstallKind kind, QString detail) {
        QDir(stage).removeRecursively();
        return installFault(kind, std::move(detail));
    };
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
    if (::chmod(QFile::encodeName(stage).constData(), 0755) != 0)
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

    if (!relink(tree.home, kPreviousLink, running)) {
        const QString why = lastError();
        QDir(stage).removeRecursively();
        return installFault(InstallKind::swap, why);
    }
    if (!goOn(SwapStep::backedUp))
        return stopped();
    if (!relink(tree.home, kCurrentLink, fresh))
        return undo(InstallKind::swap, lastError());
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
    const auto held = UpdateLock::take(lockPath(*running), 0, UpdateLock::Holder::repair);
    if (!held) {
        qInfo("Update: another copy is updating; nothing is repaired now");
        return;
    }
    const QString &home = running->home;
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
