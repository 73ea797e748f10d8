#include "Foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace foundation {

bool makePrivateFolder(const QString &folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    // The folders to make, outermost first.
    QStringList missing;
    for (QString at = clean; !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QDir(at).isRoot())
            break;
    }
    for (const QString &path : missing)
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    return QFileInfo(clean).isDir();
}

namespace {

// Takes the group's and others' rights from `name` in the folder open on `dir`, never through a
// link, and only from what is the learner's.
void mendAt(int dir, const char *name) {
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode) ||
        st.st_uid != ::geteuid() || (st.st_mode & 077) == 0)
        return;
    // A link put in its place meanwhile is refused, not followed.
    if (::fchmodat(dir, name, st.st_mode & 07700, AT_SYMLINK_NOFOLLOW) != 0)
        qWarning("Cannot make %s private", name);
}

int openFolder(const QString &folder, int flags = 0) {
    return ::open(QFile::encodeName(folder).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
}

} // namespace

void mendPrivate(const QString &path) {
    const QFileInfo info(path);
    const int dir = openFolder(info.absolutePath());
    if (dir < 0)
        return;
    mendAt(dir, QFile::encodeName(info.fileName()).constData());
    ::close(dir);
}

void mendPrivateEntries(const QString &folder, const QStringList &names) {
    const int dir = openFolder(folder);
    if (dir < 0)
        return;
    for (const QString &name : names)
        if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
            mendAt(dir, QFile::encodeName(name).constData());
    ::close(dir);
}

void mendPrivateFolder(const QString &folder, const QStringList &ownNames) {
    const int dir = openFolder(folder, O_NOFOLLOW);
    if (dir < 0) {
        // A link to a folder elsewhere: that folder and the rest of what it holds are not ours.
        if (errno == ELOOP || errno == ENOTDIR)
            mendPrivateEntries(folder, ownNames);
        return;
    }
    struct stat st {};
    if (::fstat(dir, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 &&
        ::fchmod(dir, st.st_mode & 07700) != 0)
        qWarning("Cannot make %s private", qUtf8Printable(folder));
    if (DIR *entries = ::fdopendir(::dup(dir))) {
        while (const dirent *entry = ::readdir(entries)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                mendAt(dir, entry->d_name);
        }
        ::closedir(entries);
    }
    ::close(dir);
}

bool makePrivate(QFileDevice &file) {
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace foundation
