#include "Foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <sys/stat.h>

#include <cerrno>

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

void mendPrivate(const QString &path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), st.st_mode & 07700) != 0)
        qWarning("Cannot make %s private", name.constData());
}

void mendPrivateEntries(const QString &folder, const QStringList &names) {
    const QDir dir(folder);
    for (const QString &name : names)
        mendPrivate(dir.filePath(name));
}

void mendPrivateFolder(const QString &folder) {
    mendPrivate(folder);
    mendPrivateEntries(folder, QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                      QDir::System | QDir::NoDotAndDotDot));
}

bool makePrivate(QFileDevice &file) {
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace foundation
