#include "Platform/Update/PackageInstaller.h"

#include "Platform/Update/PackageArchive.h"
#include "Platform/Update/ReleaseSignature.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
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

// The install is searched for this many folders above the program.
constexpr int kMarkerSearchDepth = 4;

const QString kUuid =
    QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

bool rename(const QString &from, const QString &to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString lastError() {
    return QString::fromLocal8Bit(strerror(errno));
}

enum class Exchange { done, unsupported, failed };

// Both paths trade places at once: no moment without either.
Exchange exchange(const QString &a, const QString &b, bool unsupported) {
    if (unsupported)
        return Exchange::unsupported;
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                    QFile::encodeName(b).constData(), RENAME_EXCHANGE) == 0)
        return Exchange::done;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? Exchange::unsupported
                                                                     : Exchange::failed;
}

QString backupPath(const QString &root, qint64 seconds) {
    return root + QStringLiteral("-backup-") + QString::number(seconds);
}

// The backups of the install `root`, newest first.
std::vector<std::pair<qint64, QString>> backupsOf(const QString &root) {
    const QFileInfo install(root);
    const QRegularExpression name(QStringLiteral("^") +
                                  QRegularExpression::escape(install.fileName()) +
                                  QStringLiteral("-backup-([0-9]{1,18})$"));
    std::vector<std::pair<qint64, QString>> out;
    const QDir parent = install.dir();
    for (const QString &entry :
         parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const auto m = name.match(entry);
        if (m.hasMatch() && !QFileInfo(parent.filePath(entry)).isSymLink())
            out.emplace_back(m.captured(1).toLongLong(), parent.filePath(entry));
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a > b; });
    return out;
}

// Removes every backup of `root` but the newest, and never `keep`.
void removeOlderBackups(const QString &root, const QString &keep) {
    const auto backups = backupsOf(root);
    for (std::size_t i = 1; i < backups.size(); ++i)
        if (backups[i].second != keep)
            QDir(backups[i].second).removeRecursively();
}

} // namespace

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
    if (!options_.nowSeconds)
        options_.nowSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
}

InstallResult<InstallTree> PackageInstaller::locate() const {
    auto tree = runningTree();
    if (!tree)
        return installFault(InstallKind::notInstalled, options_.programPath);
    const QString parent = QFileInfo(tree->root).path();
    if (QDir(tree->root).isRoot() || !options_.writable(parent))
        return installFault(InstallKind::notWritable, parent);
    return *tree;
}

InstallResult<void> PackageInstaller::verify(const QString &version, const QString &sha256,
                                             const QString &signature) const {
    if (!releaseSignatureValid(options_.publicKey, version, sha256, signature))
        return installFault(InstallKind::badSignature);
    return {};
}

InstallResult<QString> PackageInstaller::stage(const QString &package,
                                               const InstallTree &tree) const {
    const QString stage =
        tree.root + QStringLiteral("-stage-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(stage))
        return installFault(InstallKind::stageWrite, stage);
    auto fail = [&](InstallKind kind, QString detail) {
        QDir(stage).removeRecursively();
        return installFault(kind, std::move(detail));
    };
    if (auto unpacked = unpackPackage(package, stage, options_.limits); !unpacked) {
        const InstallKind kind = unpacked.error().kind == UnpackError::Kind::write
                                     ? InstallKind::stageWrite
                                     : InstallKind::unreadable;
        return fail(kind, unpacked.error().detail);
    }
    const QFileInfo program(stage + QLatin1Char('/') + tree.program);
    if (program.isSymLink() || !program.isFile() || !program.isExecutable())
        return fail(InstallKind::noProgram, tree.program);
    return stage;
}

InstallResult<void> PackageInstaller::swapAndStart(const QString &stage,
                                                   const InstallTree &tree) const {
    const auto goOn = [this](SwapStep step) { return !options_.goOn || options_.goOn(step); };
    const auto stopped = [] { return installFault(InstallKind::swap, QStringLiteral("stopped")); };
    const auto failed = [&](InstallKind kind, QString why) {
        QDir(stage).removeRecursively();
        return installFault(kind, std::move(why));
    };
    const QString backup = backupPath(tree.root, options_.nowSeconds());
    QString old; // where the old tree is now
    switch (exchange(stage, tree.root, options_.noExchange)) {
    case Exchange::done:
        old = stage;
        if (!goOn(SwapStep::exchanged))
            return stopped();
        // When this fails the old tree keeps the stage's name, and the next start removes it.
        if (rename(stage, backup))
            old = backup;
        break;
    case Exchange::unsupported:
        if (!rename(tree.root, backup))
            return failed(InstallKind::swap, lastError());
        if (!goOn(SwapStep::installMoved))
            return stopped();
        if (!rename(stage, tree.root)) {
            const QString why = lastError();
            rename(backup, tree.root);
            return failed(InstallKind::swap, why);
        }
        old = backup;
        break;
    case Exchange::failed:
        return failed(InstallKind::swap, lastError());
    }
    if (!goOn(SwapStep::backedUp))
        return stopped();

    const QString program = tree.root + QLatin1Char('/') + tree.program;
    if (!options_.start(program, {QString::fromLatin1(kAfterUpdateArgument)})) {
        // Put the old tree back; the new one goes.
        if (exchange(old, tree.root, options_.noExchange) == Exchange::done) {
            QDir(old).removeRecursively();
        } else if (rename(tree.root, stage)) {
            rename(old, tree.root);
            QDir(stage).removeRecursively();
        }
        return installFault(InstallKind::start, program);
    }
    if (!goOn(SwapStep::started))
        return stopped();
    removeOlderBackups(tree.root, old);
    return {};
}

std::optional<InstallTree> PackageInstaller::runningTree() const {
    const QString program = QFileInfo(options_.programPath).canonicalFilePath();
    if (program.isEmpty())
        return std::nullopt;
    QDir dir = QFileInfo(program).dir();
    for (int i = 0; i < kMarkerSearchDepth; ++i) {
        if (QFileInfo(dir.filePath(QString::fromLatin1(kInstallMarker))).isFile())
            return InstallTree{dir.absolutePath(), dir.relativeFilePath(program)};
        if (!dir.cdUp())
            break;
    }
    return std::nullopt;
}

void PackageInstaller::repair(const QString &downloads) const {
    removeStaleDownloads(downloads);
    const auto running = runningTree();
    if (!running)
        return;
    // The running copy may itself be a backup or a stage: the install is the name before that.
    const QFileInfo runningRoot(running->root);
    const QRegularExpression leftover(QStringLiteral("^(.+)-(?:backup-[0-9]+|stage-") + kUuid +
                                      QStringLiteral(")$"));
    const auto m = leftover.match(runningRoot.fileName());
    const QString root =
        runningRoot.dir().filePath(m.hasMatch() ? m.captured(1) : runningRoot.fileName());

    if (!QFileInfo::exists(root)) {
        const auto backups = backupsOf(root);
        if (!backups.empty() && rename(backups.front().second, root))
            qWarning("Update: the install was missing; restored %s",
                     qUtf8Printable(backups.front().second));
    }
    const QDir parent = QFileInfo(root).dir();
    const QRegularExpression stageName(QStringLiteral("^") +
                                       QRegularExpression::escape(QFileInfo(root).fileName()) +
                                       QStringLiteral("-stage-") + kUuid + QStringLiteral("$"));
    for (const QString &entry :
         parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString path = parent.filePath(entry);
        if (stageName.match(entry).hasMatch() && path != running->root &&
            !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
    }
    removeOlderBackups(root, running->root);
}

QString PackageInstaller::downloadName(const QString &version) {
    QString safe;
    for (QChar c : version) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
            c == u'.' || c == u'_' || c == u'-')
            safe += c;
    }
    return QStringLiteral("Quenwick-%1-%2.tar.gz")
        .arg(safe, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

void PackageInstaller::removeStaleDownloads(const QString &folder) {
    if (folder.isEmpty())
        return;
    const QRegularExpression name(QStringLiteral("^Quenwick-[0-9A-Za-z._-]*-") + kUuid +
                                  QStringLiteral("\\.tar\\.gz$"));
    const QDir dir(folder);
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.match(entry).hasMatch())
            continue;
        struct stat st {};
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        // The temporary folder is shared: only this user's own plain files.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
            ::unlink(path.constData());
    }
}

} // namespace platformupdate
