#include "Platform/Update/PackageInstaller.h"

#include "Platform/Update/PackageArchive.h"
#include "Platform/Update/ReleaseSignature.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platformupdate {

namespace {

using Kind = InstallError::Kind;

tl::unexpected<InstallError> fault(Kind kind, QString detail = {}) {
    return tl::unexpected(InstallError{kind, std::move(detail)});
}

// The install is searched for this many folders above the program.
constexpr int kMarkerSearchDepth = 4;

bool rename(const QString &from, const QString &to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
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
    const QString program = QFileInfo(options_.programPath).canonicalFilePath();
    if (program.isEmpty())
        return fault(Kind::notInstalled, options_.programPath);
    QDir dir = QFileInfo(program).dir();
    for (int i = 0; i < kMarkerSearchDepth; ++i) {
        if (QFileInfo(dir.filePath(QString::fromLatin1(kInstallMarker))).isFile()) {
            InstallTree tree{dir.absolutePath(), dir.relativeFilePath(program)};
            const QString parent = QFileInfo(tree.root).path();
            if (dir.isRoot() || !options_.writable(parent))
                return fault(Kind::notWritable, parent);
            return tree;
        }
        if (!dir.cdUp())
            break;
    }
    return fault(Kind::notInstalled, program);
}

InstallResult<void> PackageInstaller::verify(const QString &version, const QString &sha256,
                                             const QString &signature) const {
    if (!releaseSignatureValid(options_.publicKey, version, sha256, signature))
        return fault(Kind::badSignature);
    return {};
}

InstallResult<QString> PackageInstaller::stage(const QString &package,
                                               const InstallTree &tree) const {
    const QString stage =
        tree.root + QStringLiteral("-stage-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkdir(stage))
        return fault(Kind::stageWrite, stage);
    auto fail = [&](Kind kind, QString detail) {
        QDir(stage).removeRecursively();
        return fault(kind, std::move(detail));
    };
    if (auto unpacked = unpackPackage(package, stage); !unpacked) {
        const Kind kind =
            unpacked.error().kind == UnpackError::Kind::write ? Kind::stageWrite : Kind::unreadable;
        return fail(kind, unpacked.error().detail);
    }
    const QFileInfo program(stage + QLatin1Char('/') + tree.program);
    if (program.isSymLink() || !program.isFile() || !program.isExecutable())
        return fail(Kind::noProgram, tree.program);
    return stage;
}

InstallResult<void> PackageInstaller::swapAndStart(const QString &stage,
                                                   const InstallTree &tree) const {
    const QString backup =
        tree.root + QStringLiteral("-backup-") + QString::number(options_.nowSeconds());
    if (!rename(tree.root, backup)) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        QDir(stage).removeRecursively();
        return fault(Kind::swap, why);
    }
    if (!rename(stage, tree.root)) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        rename(backup, tree.root);
        QDir(stage).removeRecursively();
        return fault(Kind::swap, why);
    }
    const QString program = tree.root + QLatin1Char('/') + tree.program;
    if (!options_.start(program, {QString::fromLatin1(kAfterUpdateArgument)})) {
        // Put the old tree back; the new one goes with the stage.
        if (rename(tree.root, stage))
            rename(backup, tree.root);
        QDir(stage).removeRecursively();
        return fault(Kind::start, program);
    }
    return {};
}

} // namespace platformupdate
