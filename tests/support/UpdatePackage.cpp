/*
 * Builds gzip tars in memory, signs text with a throwaway key and lays out an installed tree on
 * disk. A package streams from libarchive through a callback into one byte array, so nothing
 * touches the disk until a test writes it out. The packaged tree and the installed one hold the
 * same script with different tags, so the "version" file it leaves tells which tree was started.
 */
#include "support/UpdatePackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Write callback of libarchive: `out` is the client pointer given to archive_write_open. Returning
// the full size reports the block as consumed; a smaller count would mean a partial write.
la_ssize_t collect(archive *, void *out, const void *data, size_t size) {
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
    return la_ssize_t(size);
}

} // namespace

QByteArray makePackage(const std::vector<PackageMember> &members) {
    QByteArray out;
    archive *a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    // Keeps the last block unpadded; otherwise zero bytes would follow the gzip stream.
    archive_write_set_bytes_in_last_block(a, 1);
    if (archive_write_open(a, &out, nullptr, collect, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(archive_error_string(a));
    for (const PackageMember &m : members) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, m.path.toUtf8().constData());
        archive_entry_set_perm(e, mode_t(m.mode));
        archive_entry_set_uid(e, 0);
        archive_entry_set_gid(e, 0);
        switch (m.type) {
        case PackageMember::Type::file:
            archive_entry_set_filetype(e, AE_IFREG);
            // The size counts the hole as well: with a hole of 4096 and 3 bytes of content it is
            // 4099, and the one extent is 3 bytes at offset 4096.
            archive_entry_set_size(e, m.hole + m.content.size());
            if (m.hole > 0) // the one extent of data, after the hole
                archive_entry_sparse_add_entry(e, m.hole, m.content.size());
            break;
        case PackageMember::Type::dir:
            archive_entry_set_filetype(e, AE_IFDIR);
            break;
        case PackageMember::Type::symlink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.link.toUtf8().constData());
            break;
        case PackageMember::Type::hardlink:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_hardlink(e, m.link.toUtf8().constData());
            break;
        case PackageMember::Type::device:
            archive_entry_set_filetype(e, AE_IFCHR);
            archive_entry_set_rdevmajor(e, 1);
            archive_entry_set_rdevminor(e, 3);
            break;
        case PackageMember::Type::fifo:
            archive_entry_set_filetype(e, AE_IFIFO);
            break;
        }
        // The header must precede the member's data. Even a warning from libarchive is not
        // ARCHIVE_OK and throws.
        if (archive_write_header(a, e) != ARCHIVE_OK)
            throw std::runtime_error(archive_error_string(a));
        if (m.type == PackageMember::Type::file && m.hole > 0) {
            // The writer is handed the hole too and leaves it out.
            const QByteArray zeros(1 << 20, '\0');
            // Goes in steps of at most 1 MiB, so a huge hole needs little memory: 2.5 MiB is
            // handed over as 1, 1 and 0.5 MiB.
            for (qint64 left = m.hole; left > 0; left -= zeros.size())
                archive_write_data(a, zeros.constData(),
                                   size_t(std::min<qint64>(left, zeros.size())));
        }
        if (m.type == PackageMember::Type::file && !m.content.isEmpty())
            archive_write_data(a, m.content.constData(), size_t(m.content.size()));
        archive_entry_free(e);
    }
    // Closing writes the end of the archive and flushes the compressor into `out`, so `out` is
    // complete only after this.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

QString sha256Hex(const QByteArray &data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// EVP_PKEY_free accepts null, so this also cleans up when key generation fails and the constructor
// throws.
struct ReleaseKey::Key {
    EVP_PKEY *pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

ReleaseKey::ReleaseKey() : key_(std::make_unique<Key>()) {
    key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key_->pkey)
        throw std::runtime_error("Ed25519 key generation failed");
}

// Defaulted here, where Key is complete, because unique_ptr needs the full type to delete it.
ReleaseKey::~ReleaseKey() = default;

QByteArray ReleaseKey::publicKey() const {
    QByteArray raw(32, '\0');
    // Capacity on the way in, length written on the way out.
    size_t size = size_t(raw.size());
    EVP_PKEY_get_raw_public_key(key_->pkey, reinterpret_cast<unsigned char *>(raw.data()), &size);
    return raw;
}

QString ReleaseKey::sign(const QByteArray &text) const {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    QByteArray sig(64, '\0');
    size_t size = size_t(sig.size());
    // The digest stays null because Ed25519 does its own hashing; it also signs only in one call,
    // without separate updates. The signature is 64 bytes, 88 characters in Base64.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_->pkey);
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &size,
                   reinterpret_cast<const unsigned char *>(text.constData()), size_t(text.size()));
    EVP_MD_CTX_free(ctx);
    return QString::fromLatin1(sig.toBase64());
}

// "ran" is complete once "version" exists, and is created empty when there are no arguments. `tag`
// enters the script unquoted, so it should be a plain word.
QByteArray standInProgram(const QByteArray &tag) {
    return "#!/bin/sh\n"
           "here=$(dirname \"$(readlink -f \"$0\")\")/..\n"
           "for a in \"$@\"; do echo \"$a\"; done > \"$here/ran\"\n"
           "echo " +
           tag + " > \"$here/version\"\n";
}

// Only "bin" has a directory member; the folders under "share" are implied by the paths of their
// files, which take the default mode 0644.
std::vector<PackageMember> newTree() {
    return {{"bin", PackageMember::Type::dir, {}, {}, 0755},
            {"bin/quenwick", PackageMember::Type::file, standInProgram("new"), {}, 0755},
            {"share/quenwick/install-tree", PackageMember::Type::file, "marker\n"},
            {"share/quenwick/new.txt", PackageMember::Type::file, "new\n"}};
}

// Creates missing parent folders and replaces an existing file's content.
bool writeFile(const QString &path, const QByteArray &bytes, int mode) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    // Set explicitly because the umask limits the mode a new file gets, and an existing file would
    // keep its old one.
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// A missing file and an empty one both give an empty array.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `root` is built from `home`, so `home` must stay declared before it. Both links are relative to
// their own folder, and the launcher goes through "current", so pointing "current" at another tree
// changes what the launcher starts.
TemporaryInstall::TemporaryInstall()
    : home(dir.filePath(QStringLiteral("lib/quenwick"))), root(home + QStringLiteral("/current")),
      program(dir.filePath(QStringLiteral("bin/quenwick"))) {
    const QString tree = home + QStringLiteral("/1.0.0");
    writeFile(tree + QStringLiteral("/bin/quenwick"), standInProgram("old"), 0755);
    writeFile(tree + QStringLiteral("/share/quenwick/install-tree"), "marker\n");
    writeFile(tree + QStringLiteral("/share/quenwick/old.txt"), "old\n");
    ::symlink("1.0.0", QFile::encodeName(root).constData());
    // symlink() creates no parent folders, and no earlier step made this one.
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    ::symlink("../lib/quenwick/current/bin/quenwick", QFile::encodeName(program).constData());
}

QStringList TemporaryInstall::beside() const {
    QStringList out;
    const QDir folder(home);
    // QDir::System is needed to list broken links too, and QDir::Hidden to list names starting
    // with a dot.
    for (const QString &name : folder.entryList(
             QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        char target[4096];
        // Fails with -1 on anything but a link, which is then listed by name alone. The target
        // comes without a terminating null, so `n` gives its length. A new install yields "1.0.0"
        // and "current -> 1.0.0".
        const ssize_t n = ::readlink(QFile::encodeName(folder.filePath(name)).constData(), target,
                                     sizeof target - 1);
        out << (n > 0 ? name + QStringLiteral(" -> ") + QFile::decodeName(QByteArray(target, n))
                      : name);
    }
    return out;
}

// The path is fixed, so a second call overwrites the first package.
QString TemporaryInstall::package(const QByteArray &bytes) const {
    const QString path = dir.filePath(QStringLiteral("package.tar.gz"));
    writeFile(path, bytes);
    return path;
}

} // namespace testsupport
