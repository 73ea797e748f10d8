#include "Program/SettingsFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include "Foundation/PrivateFiles.h"

namespace program {

void makeSettingsPrivate(const QString &file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!foundation::makePrivateFolder(folder))
        return; // nothing can be saved there either
    foundation::mendPrivateFolder(folder);
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace program
