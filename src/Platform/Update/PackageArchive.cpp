#include "Platform/Update/PackageArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "Platform/Update/ArchiveApi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace platformupdate {

// Every libarchive call below goes through the table, which unpackPackage checks first.
#define archive_entry_filetype (archiveApi()->archive_entry_filetype_fn)
#define archive_entry_hardlink (archiveApi()->archive_entry_hardlink_fn)
#define archive_entry_pathname (archiveApi()->archive_entry_pathname_fn)
#define archive_entry_pathname_utf8 (archiveApi()->archive_entry_pathname_utf8_fn)
#define archive_entry_perm (archiveApi()->archive_entry_perm_fn)
#define archive_entry_size (archiveApi()->archive_entry_size_fn)
#define archive_entry_size_is_set (archiveApi()->archive_entry_size_is_set_fn)
#define archive_entry_symlink (archiveApi()->archive_entry_symlink_fn)
#define archive_error_string (archiveApi()->archive_error_string_fn)
#define archive_read_data_block (archiveApi()->archive_read_data_block_fn)
#define archive_read_free (archiveApi()->archive_read_free_fn)
#define archive_read_new (archiveApi()->archive_read_new_fn)
#define archive_read_next_header (archiveApi()->archive_read_next_header_fn)
#define archive_read_open (archiveApi()->archive_read_open_fn)
#define archive_read_support_filter_gzip (archiveApi()->archive_read_support_filter_gzip_fn)
#define archive_read_support_format_tar (archiveApi()->archive_read_support_format_tar_fn)

namespace {

using Kind = UnpackError::Kind;

struct ReadFree {
    void operator()(archive *a) const { archive_read_free(a); }
};

// The package as libarchive reads it: straight from the descriptor, every byte through the
// digest on its way.
struct Source {
    int fd = -1;
    off_t at = 0;
    QCryptographicHash digest{QCryptographicHash::Sha256};
    QByteArray buffer = QByteArray(64 * 1024, Qt::Uninitialized);
    QString error; // why the last read failed

    // The next piece; 0 at the end, -1 on failure.
    ssize_t next() {
        ssize_t n;
        do
            n = ::pread(fd, buffer.data(), size_t(buffer.size()), at);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            error = QString::fromLocal8Bit(strerror(errno));
            return -1;
        }
        digest.addData(QByteArrayView(buffer.constData(), n));
        at += n;
        return n;
    }

    // Reads what libarchive left, then the digest of the whole package.
    std::optional<QString> finish() {
        for (ssize_t n; (n = next()) != 0;)
            if (n < 0)
                return std::nullopt;
        return QString::fromLatin1(digest.result().toHex());
    }
};

la_ssize_t readSource(archive *, void *data, const void **block) {
    auto *source = static_cast<Source *>(data);
    *block = source->buffer.constData();
    return source->next();
}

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

bool isLink(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link's target as written in it.
QString readLink(const QString &path) {
    QByteArray buffer(4096, '\0');
    const ssize_t n =
        ::readlink(QFile::encodeName(path).constData(), buffer.data(), size_t(buffer.size()));
    return n < 0 || n >= buffer.size() ? QString() : QFile::decodeName(buffer.left(n));
}

// True when a link at `at` (components inside the stage) pointing to `target` stays inside:
// the target is walked from the link's folder against the stage as it is now, and no component
// of the walk but the last may be a link already there, so ".." always means the folder the walk
// came from. A component that does not exist (yet) is taken as a folder; the walk after
// unpacking catches one that a later member made a link.
bool linkStaysInside(const QString &stage, const QStringList &at, const QString &target) {
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return false;
    QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    QStringList where = at.mid(0, at.size() - 1);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String("..")) {
            if (where.isEmpty())
                return false;
            where.removeLast();
            continue;
        }
        where << parts[i];
        // The last component may be a link (a chain, each link checked on its own).
        if (i + 1 < parts.size() && isLink(stage + QLatin1Char('/') + where.join(QLatin1Char('/'))))
            return false;
    }
    return true;
}

// True when any existing component of `parts` below `stage` is a link: nothing is written
// through one.
bool throughLink(const QString &stage, const QStringList &parts) {
    QString path = stage;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (isLink(path))
            return true;
    }
    return false;
}

bool setMode(const QString &path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Makes the folders of `parts` below `stage` that are missing, none writable by others whatever
// the umask.
bool makeFolders(const QString &stage, const QStringList &parts) {
    QString path = stage;
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(path).isDir() && !isLink(path);
}

// Writes the current member to `path`, counting its bytes (holes included) against `budget`.
tl::expected<void, UnpackError> writeFile(archive *a, const QString &path, mode_t mode,
                                          qint64 &budget) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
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
        const qint64 end = qint64(offset) + qint64(size);
        if (offset < 0 || end > out.pos() + budget)
            return fault(Kind::tooLarge, path);
        budget -= std::max<qint64>(0, end - out.pos());
        if (out.pos() != offset && !out.seek(offset))
            return fault(Kind::write, path + QStringLiteral(": ") + out.errorString());
        if (out.write(static_cast<const char *>(block), qint64(size)) != qint64(size))
            return fault(Kind::write, path + QStringLiteral(": ") + out.errorString());
    }
    if (!out.flush() || !setMode(path, (mode & 0755) | 0600))
        return fault(Kind::write, path);
    return {};
}

// After unpacking, every link is walked again against the finished stage.
tl::expected<void, UnpackError> checkLinks(const QString &stage) {
    const QDir root(stage);
    QDirIterator it(stage, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!isLink(path))
            continue;
        const QStringList at = root.relativeFilePath(path).split(QLatin1Char('/'));
        if (!linkStaysInside(stage, at, readLink(path)))
            return fault(Kind::unsafe, path + QStringLiteral(" leads out"));
    }
    return {};
}

} // namespace

tl::expected<QString, UnpackError> unpackPackage(int package, const QString &stage,
                                                 const UnpackLimits &limits) {
    if (!archiveApi())
        return fault(Kind::unreadable, QStringLiteral("libarchive cannot be loaded"));
    Source source;
    source.fd = package;
    // Freed before the source it reads.
    std::unique_ptr<archive, ReadFree> a(archive_read_new());
    archive_read_support_filter_gzip(a.get());
    archive_read_support_format_tar(a.get());
    const auto unreadable = [&] {
        return fault(Kind::unreadable, source.error.isEmpty()
                                           ? QString::fromUtf8(archive_error_string(a.get()))
                                           : source.error);
    };
    if (archive_read_open(a.get(), &source, nullptr, readSource, nullptr) != ARCHIVE_OK)
        return unreadable();

    archive_entry *entry = nullptr;
    int r = ARCHIVE_OK;
    qint64 budget = limits.totalBytes;
    qint64 members = 0;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        if (++members > limits.members)
            return fault(Kind::tooLarge,
                         QStringLiteral("more than %1 members").arg(limits.members));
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
        if (!makeFolders(stage, parts->mid(0, parts->size() - 1)))
            return fault(Kind::write, QFileInfo(path).path());
        const mode_t mode = archive_entry_perm(entry);

        if (const char *hard = archive_entry_hardlink(entry)) {
            const auto original = memberPath(QString::fromUtf8(hard));
            if (!original || original->isEmpty() || throughLink(stage, *original))
                return fault(Kind::unsafe, name);
            const QString from = stage + QLatin1Char('/') + original->join(QLatin1Char('/'));
            const QFileInfo copied(from);
            if (!copied.isFile())
                return fault(Kind::unsafe, name);
            if (copied.size() > budget)
                return fault(Kind::tooLarge, name);
            budget -= copied.size();
            QFile::remove(path);
            if (!QFile::copy(from, path) || !setMode(path, (mode & 0755) | 0600))
                return fault(Kind::write, path);
            continue;
        }
        switch (type) {
        case AE_IFDIR:
            if (!makeFolders(stage, *parts) || !setMode(path, (mode & 0755) | 0700))
                return fault(Kind::write, path);
            break;
        case AE_IFREG:
            if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > budget)
                return fault(Kind::tooLarge, name);
            if (auto written = writeFile(a.get(), path, mode, budget); !written)
                return tl::unexpected(written.error());
            break;
        case AE_IFLNK: {
            const char *rawTarget = archive_entry_symlink(entry);
            const QString target = rawTarget ? QString::fromUtf8(rawTarget) : QString();
            if (!linkStaysInside(stage, *parts, target))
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
        return unreadable();
    if (auto links = checkLinks(stage); !links)
        return tl::unexpected(links.error());
    const auto digest = source.finish();
    if (!digest)
        return unreadable();
    return *digest;
}

} // namespace platformupdate
