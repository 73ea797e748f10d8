#include "Program/SettingsFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Foundation/PrivateFiles.h"

namespace program {

namespace {

// Whether the settings may be kept at `target`, the file a link in place of the settings file
// resolves to: a file of the learner's, in a folder only the learner may write.
bool learnersOwnFile(const QByteArray &target) {
    struct stat file {
    }, folder{};
    return ::lstat(target.constData(), &file) == 0 && S_ISREG(file.st_mode) &&
           file.st_uid == ::geteuid() &&
           ::stat(QFile::encodeName(QFileInfo(QFile::decodeName(target)).path()).constData(),
                  &folder) == 0 &&
           folder.st_uid == ::geteuid() && (folder.st_mode & 022) == 0;
}

} // namespace

void makeSettingsPrivate(const QString &file) {
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    if (!foundation::makePrivateFolder(folder))
        return; // nothing can be saved there either
    const QString name = info.fileName();
    foundation::mendPrivateFolder(
        folder, {name, name + QStringLiteral(".lock"), QStringLiteral("unsaved")});
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Settings are saved through a link (Qt writes its target): a link to a file of the
        // learner's own, as a dotfile manager makes, stays and its file is made private; a link
        // anywhere else is put aside, so that nothing of others is read as settings or written
        // over with them.
        char *resolved = ::realpath(path.constData(), nullptr);
        const QByteArray target = resolved ? QByteArray(resolved) : QByteArray();
        ::free(resolved);
        if (!target.isEmpty() && learnersOwnFile(target)) {
            foundation::mendPrivate(QFile::decodeName(target));
            return;
        }
        const QByteArray aside = path + ".link";
        if (::rename(path.constData(), aside.constData()) != 0) {
            qWarning("Cannot put aside the link %s", path.constData());
            return;
        }
        qWarning("The settings file was a link to %s, which is not the learner's own file; the "
                 "link is kept as %s and the settings start afresh",
                 target.isEmpty() ? "nothing" : target.constData(), aside.constData());
    }
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace program
