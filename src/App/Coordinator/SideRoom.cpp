#include "App/Coordinator/SideRoom.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "App/Coordinator/SideFileReader.h"

namespace app::sideroom {

namespace {

constexpr std::size_t kBlankBlock = std::size_t(64) << 10;
// A header longer than this is not one the writer wrote.
constexpr std::size_t kLongestHeader = std::size_t(1) << 20;

// Writes `bytes` blanks from `from` on.
bool blank(int fd, std::size_t from, std::size_t bytes) {
    const std::string spaces(std::min(kBlankBlock, bytes), ' ');
    for (std::size_t done = 0; done < bytes;) {
        const ssize_t n =
            ::pwrite(fd, spaces.data(), std::min(spaces.size(), bytes - done), off_t(from + done));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Opens `path` for writing as the program's own file; -1 when anything else is there.
int openOwn(const QByteArray &path, int flags) {
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !ownRegular(st, true)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool ownRegular(const struct stat &st, bool oneName) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (!oneName || st.st_nlink == 1);
}

std::optional<sidefile::Header> batchIn(int fd, const std::string &storePath) {
    std::string start;
    for (std::size_t at = 0; at < kLongestHeader;) {
        start.resize(std::min(kLongestHeader, std::max(std::size_t(4096), at * 2)));
        const ssize_t n = ::pread(fd, start.data() + at, start.size() - at, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || start.front() != '{')
            return std::nullopt;
        const std::size_t end = start.find('\n', at);
        at += std::size_t(n);
        if (end < at)
            return sidefile::storeHeader(std::string_view(start).substr(0, end), storePath);
    }
    return std::nullopt;
}

Kept keep(const QString &path, std::size_t bytes, const std::string &storePath) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && !ownRegular(st, true)) {
        qWarning("SaveWriter: the room \"%s\" is not a file of its own; it is moved aside",
                 name.constData());
        moveSideFilesAside({name.toStdString()});
    }
    const int fd = openOwn(name, O_RDWR | O_CREAT);
    if (fd < 0)
        return Kept::none;
    if (batchIn(fd, storePath)) {
        ::close(fd);
        return Kept::holdsBatch;
    }
    char first = ' ';
    bool ok = ::fstat(fd, &st) == 0;
    const bool blankAlready =
        ok && std::size_t(st.st_size) >= bytes && ::pread(fd, &first, 1, 0) == 1 && first == ' ';
    // A room is written from its start: one whose first byte is blank is blank throughout.
    if (ok && !blankAlready)
        ok = blank(fd, 0, std::max(bytes, std::size_t(st.st_size))) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(name.constData()); // made again once a write succeeds
        return Kept::none;
    }
    return Kept::kept;
}

std::string writeOver(const QString &file, const QString &path, const std::string &text,
                      bool blankRest) {
    const QByteArray from = QFile::encodeName(file);
    const int fd = openOwn(from, O_WRONLY);
    if (fd < 0)
        return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || text.size() > std::size_t(st.st_size)) {
        ::close(fd);
        return {};
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool ok = done == text.size() &&
                    (!blankRest || blank(fd, done, std::size_t(st.st_size) - done)) &&
                    ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        return {};
    if (::rename(from.constData(), QFile::encodeName(path).constData()) != 0) {
        qWarning("SaveWriter: cannot name \"%s\" as \"%s\" (%s); it keeps its name",
                 from.constData(), path.toLocal8Bit().constData(), std::strerror(errno));
        return from.toStdString();
    }
    return path.toStdString();
}

} // namespace app::sideroom
