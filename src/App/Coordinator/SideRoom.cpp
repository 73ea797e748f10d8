/*
 * Keeps a file of blanks on the disk ahead of time and later puts a batch into that space. keep()
 * prepares the blanks, writeOver() fills them from the start, and writeAfter() adds to whole lines
 * already there. Both writers go the same way: open strictly, write within the present size,
 * fsync, and only then rename, so a file takes its final name with its text already written out.
 * batchIn() decides whether a file holds a batch, which must not be blanked or removed.
 */
#include "App/Coordinator/SideRoom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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
    // A write may take fewer bytes than asked, so the loop goes by what was written: 150000 blanks
    // go out as 65536, 65536 and 18928 when each write is taken whole. With zero bytes it does not
    // run and the call succeeds.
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
    // O_NOFOLLOW refuses a link at the name, and O_NONBLOCK keeps the open from hanging on a pipe.
    // The mode counts only when `flags` holds O_CREAT and the file is new.
    const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The open descriptor is tested, not the path, so the file checked is the one written even if
    // the name is given to another file in between.
    if (::fstat(fd, &st) != 0 || !ownRegular(st, true)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Rooms of `room` an earlier start moved aside.
std::vector<QString> asideRooms(const QString &room) {
    const QFileInfo info(room);
    const QDir dir = info.dir();
    std::vector<QString> out;
    // The pattern is wider than the names wanted: for a room `r` it also finds `r.x.unreadable`.
    // The test below lets through only `r.unreadable` and names with digits between, such as
    // `r.12.unreadable`.
    for (const QString &name : dir.entryList({info.fileName() + QStringLiteral(".*unreadable")},
                                             QDir::Files | QDir::System | QDir::Hidden))
        if (name == info.fileName() + QStringLiteral(".unreadable") ||
            QRegularExpression(
                QRegularExpression::anchoredPattern(QRegularExpression::escape(info.fileName()) +
                                                    QStringLiteral("\\.[0-9]+\\.unreadable")))
                .match(name)
                .hasMatch())
            out.push_back(dir.filePath(name));
    return out;
}

// Only `nothing` lets a file be removed: one that cannot be opened, or is not a regular file of
// this user, is `notOurs` and stays.
enum class Holds { batch, nothing, notOurs };

// Whether the file at `path`, a regular file of this user, holds a batch of the store.
Holds holdsBatch(const QString &path, const std::string &storePath) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Holds::notOurs;
    struct stat st {};
    Holds holds = Holds::notOurs;
    if (::fstat(fd, &st) == 0 && ownRegular(st, false))
        holds = batchIn(fd, storePath) ? Holds::batch : Holds::nothing;
    ::close(fd);
    return holds;
}

// Removes the rooms an earlier start moved aside that hold no batch: they only took the disk.
void removeBlankAside(const QString &room, const std::string &storePath) {
    for (const QString &file : asideRooms(room))
        if (holdsBatch(file, storePath) == Holds::nothing &&
            ::unlink(QFile::encodeName(file).constData()) == 0)
            qWarning("SaveWriter: the room \"%s\" an earlier start moved aside holds nothing; it "
                     "is removed",
                     file.toLocal8Bit().constData());
}

} // namespace

bool ownRegular(const struct stat &st, bool oneName) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (!oneName || st.st_nlink == 1);
}

// Reads in growing steps until the first line ends: up to 4096 bytes, then up to 8192 in all, and
// so on to kLongestHeader. A file that ends, or reaches that bound, without a newline gives
// nothing.
std::optional<sidefile::Header> batchIn(int fd, const std::string &storePath) {
    std::string start;
    for (std::size_t at = 0; at < kLongestHeader;) {
        start.resize(std::min(kLongestHeader, std::max(std::size_t(4096), at * 2)));
        const ssize_t n = ::pread(fd, start.data() + at, start.size() - at, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || start.front() != '{')
            return std::nullopt;
        // The search starts where the last read ended, so earlier bytes are not searched again.
        // The buffer may be longer than what was read, hence the test of `end` against the new
        // `at`; npos fails it too.
        const std::size_t end = start.find('\n', at);
        at += std::size_t(n);
        if (end < at)
            return sidefile::storeHeader(std::string_view(start).substr(0, end), storePath);
    }
    return std::nullopt;
}

Kept keep(const QString &path, std::size_t bytes, const std::string &storePath) {
    const QByteArray name = QFile::encodeName(path);
    removeBlankAside(path, storePath);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0 && ownRegular(st, false) && st.st_nlink > 1) {
        // A copy of the folder made with hard links shares the room: a batch in it is the
        // reader's; else the copy keeps its name and this one gets a room of its own.
        const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool holds = fd >= 0 && batchIn(fd, storePath);
        if (fd >= 0)
            ::close(fd);
        if (holds)
            return Kept::holdsBatch;
        // A name already gone is as good as removed: the open below makes the file anew.
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            qWarning("SaveWriter: cannot remove the linked room \"%s\" (%s)", name.constData(),
                     std::strerror(errno));
            return Kept::none;
        }
    } else if (::lstat(name.constData(), &st) == 0 && !ownRegular(st, true)) {
        qWarning("SaveWriter: the room \"%s\" is not a file of its own; it is moved aside",
                 name.constData());
        moveSideFilesAside({name.toStdString()});
    }
    const int fd = openOwn(name, O_RDWR | O_CREAT);
    if (fd < 0)
        return Kept::none;
    // This must come before the blanking below, which would wipe out the batch.
    if (batchIn(fd, storePath)) {
        ::close(fd);
        return Kept::holdsBatch;
    }
    char first = ' ';
    bool ok = ::fstat(fd, &st) == 0;
    // A blank room that is large enough is left untouched. Otherwise the whole file is covered,
    // not only `bytes`: a room of 10 bytes asked for 4 gets 10 blanks, so no old text stays behind
    // them.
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

std::vector<QString> asideWithBatch(const QString &room, const std::string &storePath) {
    std::vector<QString> out;
    for (const QString &file : asideRooms(room))
        if (holdsBatch(file, storePath) == Holds::batch)
            out.push_back(file);
    return out;
}

namespace {

// Gives the file written at `from` the name `path`: the path that holds it.
std::string rename(const QByteArray &from, const QString &path) {
    // The text is already written out at this point, so a failed rename is not a failed write: the
    // caller gets the old path and can still find the batch.
    if (::rename(from.constData(), QFile::encodeName(path).constData()) != 0) {
        qWarning("SaveWriter: cannot name \"%s\" as \"%s\" (%s); it keeps its name",
                 from.constData(), path.toLocal8Bit().constData(), std::strerror(errno));
        return from.toStdString();
    }
    return path.toStdString();
}

bool writeAt(int fd, std::string_view text, std::size_t at) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(at + done));
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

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
    const bool ok = writeAt(fd, text, 0) &&
                    (!blankRest || blank(fd, text.size(), std::size_t(st.st_size) - text.size())) &&
                    ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        return {};
    return rename(from, path);
}

std::string writeAfter(const QString &file, const QString &path,
                       const std::function<std::string(std::string_view before)> &after) {
    const QByteArray from = QFile::encodeName(file);
    const int fd = openOwn(from, O_RDWR);
    if (fd < 0)
        return {};
    struct stat st {};
    std::string bytes;
    // The cap is tested before the buffer is sized, so a huge file is not read into memory.
    bool ok = ::fstat(fd, &st) == 0 && st.st_size <= sidefile::kCap;
    if (ok) {
        bytes.resize(std::size_t(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ok = done == bytes.size();
    }
    // The text before is whole lines, followed by nothing but blanks.
    const std::size_t end = ok ? bytes.find_last_not_of(' ') : std::string::npos;
    std::string text;
    if (end != std::string::npos && bytes[end] == '\n')
        text = after(std::string_view(bytes).substr(0, end + 1));
    // With 100 bytes whose last newline is at 59, `end` + 1 is 60 and up to 40 bytes fit. When the
    // old text does not end in a newline, or `after` gives nothing, `text` is empty and the tests
    // stop before the write.
    ok = !text.empty() && end + 1 + text.size() <= bytes.size() && writeAt(fd, text, end + 1) &&
         ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        return {};
    return rename(from, path);
}

} // namespace app::sideroom
