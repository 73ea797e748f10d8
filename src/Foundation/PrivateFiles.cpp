#include "Foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <sys/stat.h>

namespace foundation {

namespace {

void dropOthersRights(const QByteArray &path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), st.st_mode & 07700) != 0)
        qWarning("Cannot make %s private", path.constData());
}

} // namespace

bool makePrivateFolder(const QString &folder) {
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & 07777) != 0700)
        ::chmod(path.constData(), 0700);
    return true;
}

void mendPrivateFolder(const QString &folder) {
    const QDir dir(folder);
    dropOthersRights(QFile::encodeName(folder));
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        dropOthersRights(QFile::encodeName(dir.filePath(name)));
}

bool makePrivate(QFileDevice &file) {
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace foundation
