#include "Platform/Update/PackageArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace platformupdate {

namespace {

using Kind = UnpackError::Kind;

struct ReadFree {
    void operator()(archive *a) const { archive_read_free(a); }
};

tl::unexpected<UnpackError> fault(Kind kind, QString detail) {
    return tl::unexpected(UnpackError{kind, std::move(detail)});
}

// The member's components without empty and "." ones; none when it is absolute or climbs.
std::optional<QStringList> memberPath(const QString &name) {
    if (name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QStringList out;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            out << part;
    }
    return out;
}

// True when a link at `at` (components inside the stage) pointing to `target` stays inside.
bool linkStaysInside(const QStringList &at, const QString &target) {
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    QStringList where = at.mid(0, at.size() - 1);
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            if (where.isEmpty())
                return false;
            where.removeLast();
        } else if (part != QLatin1String(".")) {
            where << part;
        }
    }
    return true;
}

// True when any existing component of `parts` below `stage` is a link: nothing is written
// through one.
bool throughLink(const QString &stage, const QStringList &parts) {
    QString path = stage;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isSymLink())
            return true;
    }
    return false;
}

bool setMode(const QString &path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

tl::expected<void, UnpackError> writeFile(archive *a, const QString &path, mode_t mode) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fault(Kind::write, path + QStringLiteral(": ") + out.errorString());
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int r = archive_read_data_block(a, &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK)
            return fault(Kind::unreadable, QString::fromUtf8(archive_error_string(a)));
        // Sparse members leave holes: seek to where the block belongs.
        if (out.pos() != offset && !out.seek(offset))
            return fault(Kind::write, path + QStringLiteral(": ") + out.errorString());
        if (out.write(static_cast<const char *>(block), qint64(size)) != qint64(size))
            return fault(Kind::write, path + QStringLiteral(": ") + out.errorString());
    }
    if (!out.flush() || !setMode(path, (mode & 0755) | 0600))
        return fault(Kind::write, path);
    return {};
}

// After unpacking, every link must resolve inside the stage (a chain of links can leave it even
// when each one alone stays inside).
tl::expected<void, UnpackError> checkLinks(const QString &stage) {
    const QString root = QFileInfo(stage).canonicalFilePath() + QLatin1Char('/');
    QDirIterator it(stage, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink())
            continue;
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty() && !resolved.startsWith(root))
            return fault(Kind::unsafe, info.filePath() + QStringLiteral(" leads out"));
    }
    return {};
}

} // namespace

tl::expected<void, UnpackError> unpackPackage(const QString &package, const QString &stage) {
    std::unique_ptr<archive, ReadFree> a(archive_read_new());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(package).constData(), 65536) !=
        ARCHIVE_OK)
        return fault(Kind::unreadable, QString::fromUtf8(archive_error_string(a.get())));

    archive_entry *entry = nullptr;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const char *rawName = archive_entry_pathname_utf8(entry);
        const QString name =
            rawName ? QString::fromUtf8(rawName) : QFile::decodeName(archive_entry_pathname(entry));
        const auto parts = memberPath(name);
        if (!parts)
            return fault(Kind::unsafe, name);
        const mode_t type = archive_entry_filetype(entry);
        if (parts->isEmpty()) {
            if (type == AE_IFDIR)
                continue; // the root itself
            return fault(Kind::unsafe, name);
        }
        if (throughLink(stage, *parts))
            return fault(Kind::unsafe, name + QStringLiteral(" goes through a link"));
        const QString path = stage + QLatin1Char('/') + parts->join(QLatin1Char('/'));
        const QString parent = QFileInfo(path).path();
        if (!QDir().mkpath(parent))
            return fault(Kind::write, parent);
        const mode_t mode = archive_entry_perm(entry);

        if (const char *hard = archive_entry_hardlink(entry)) {
            const auto source = memberPath(QString::fromUtf8(hard));
            if (!source || source->isEmpty() || throughLink(stage, *source))
                return fault(Kind::unsafe, name);
            const QString from = stage + QLatin1Char('/') + source->join(QLatin1Char('/'));
            if (!QFileInfo(from).isFile())
                return fault(Kind::unsafe, name);
            QFile::remove(path);
            if (!QFile::copy(from, path) || !setMode(path, (mode & 0755) | 0600))
                return fault(Kind::write, path);
            continue;
        }
        switch (type) {
        case AE_IFDIR:
            if (!QDir().mkpath(path) || !setMode(path, (mode & 0755) | 0700))
                return fault(Kind::write, path);
            break;
        case AE_IFREG:
            if (auto written = writeFile(a.get(), path, mode); !written)
                return written;
            break;
        case AE_IFLNK: {
            const char *rawTarget = archive_entry_symlink(entry);
            const QString target = rawTarget ? QString::fromUtf8(rawTarget) : QString();
            if (!linkStaysInside(*parts, target))
                return fault(Kind::unsafe, name + QStringLiteral(" -> ") + target);
            QFile::remove(path);
            if (::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(path).constData()) != 0)
                return fault(Kind::write, path);
            break;
        }
        default: // devices, pipes, sockets
            return fault(Kind::unsafe, name);
        }
    }
    if (r != ARCHIVE_EOF)
        return fault(Kind::unreadable, QString::fromUtf8(archive_error_string(a.get())));
    return checkLinks(stage);
}

} // namespace platformupdate
