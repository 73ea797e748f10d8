/*
 * Forks a child that gives up root for another uid and gid, then has it change files on request
 * over a socket pair. For each request the parent sends the operation, the path with its size and
 * the data with its size, then waits for one int, so requests and replies strictly alternate. The
 * buffers are allocated before the fork, because the child makes only system calls. Closing the
 * parent's socket ends the child, which the destructor then reaps.
 */
#include "support/OtherUser.h"

#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace testsupport {

namespace {

// Both sides use these limits, and both exclude the limit itself, which leaves room for the
// terminating zero that serve() adds.
constexpr std::uint32_t kMaxPath = 4096;
constexpr std::uint32_t kMaxBytes = 1 << 20;
constexpr std::uint32_t kOverwrite = 0;
constexpr std::uint32_t kRename = 1;

// Calls `io` (a read or a send) until `size` bytes at `at` went through; false at an error or
// the end.
template <typename Byte, typename Io> bool whole(Io io, Byte *at, size_t size) {
    while (size > 0) {
        const ssize_t n = io(at, size);
        // An interrupted call moved nothing, so it is simply made again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

bool readAll(int fd, void *to, size_t size) {
    return whole([fd](char *at, size_t n) { return ::read(fd, at, n); }, static_cast<char *>(to),
                 size);
}

bool sendAll(int fd, const void *from, size_t size) {
    // MSG_NOSIGNAL makes sending to a child that has gone an error; a SIGPIPE would end the whole
    // test process.
    return whole([fd](const char *at, size_t n) { return ::send(fd, at, n, MSG_NOSIGNAL); },
                 static_cast<const char *>(from), size);
}

// The child's loop: system calls only, as the parent has threads. Ends with the parent's socket.
[[noreturn]] void serve(int fd, char *path, char *bytes) {
    for (;;) {
        std::uint32_t op = 0;
        std::uint32_t pathSize = 0;
        std::uint32_t size = 0;
        if (!readAll(fd, &op, sizeof op) || !readAll(fd, &pathSize, sizeof pathSize) ||
            pathSize >= kMaxPath || !readAll(fd, path, pathSize) ||
            !readAll(fd, &size, sizeof size) || size >= kMaxBytes || !readAll(fd, bytes, size))
            ::_exit(0);
        path[pathSize] = '\0';
        bytes[size] = '\0';
        int result = 0;
        // For a rename the data field holds the new name, terminated above like the path.
        if (op == kRename) {
            if (::rename(path, bytes) != 0)
                result = errno;
        } else if (const int file = ::open(path, O_WRONLY | O_CLOEXEC); file < 0) {
            result = errno;
        } else {
            // Written at offset 0 without truncating: "ab" over "wxyz" leaves "abyz".
            if (::pwrite(file, bytes, size, 0) != ssize_t(size))
                result = errno ? errno : EIO;
            ::close(file);
        }
        if (!sendAll(fd, &result, sizeof result))
            ::_exit(0);
    }
}

} // namespace

OtherUser::OtherUser(uid_t uid, gid_t gid)
    : path_(new char[kMaxPath]), bytes_(new char[kMaxBytes]) {
    if (::geteuid() != 0)
        return;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pair[0]);
        // The order matters: once setuid() has given up root, the groups could no longer be
        // changed.
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(1);
        serve(pair[1], path_.get(), bytes_.get());
    }
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return;
    }
    pid_ = pid;
    socket_ = pair[0];
}

OtherUser::~OtherUser() {
    // Without a child pid_ is -1, and waitpid() would take that as any child of the process.
    if (!running())
        return;
    ::close(socket_);
    int status = 0;
    // The socket must be closed before this: that ends the child's read loop, without which the
    // wait would block.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

int OtherUser::ask(unsigned op, const QString &path, const QByteArray &bytes) {
    const QByteArray encoded = QFile::encodeName(path);
    const auto pathSize = std::uint32_t(encoded.size());
    const auto size = std::uint32_t(bytes.size());
    const auto code = std::uint32_t(op);
    // Refused before anything is sent, so the child stays in step and can serve the next request.
    if (!running() || pathSize >= kMaxPath || size >= kMaxBytes)
        return -1;
    int result = -1;
    // The order must match the reads in serve(), as the stream carries no other framing.
    if (!sendAll(socket_, &code, sizeof code) || !sendAll(socket_, &pathSize, sizeof pathSize) ||
        !sendAll(socket_, encoded.constData(), pathSize) || !sendAll(socket_, &size, sizeof size) ||
        !sendAll(socket_, bytes.constData(), size) || !readAll(socket_, &result, sizeof result))
        return -1;
    return result;
}

int OtherUser::overwrite(const QString &path, const QByteArray &bytes) {
    return ask(kOverwrite, path, bytes);
}

int OtherUser::rename(const QString &from, const QString &to) {
    // ask() encodes only the path, so the new name is encoded here.
    return ask(kRename, from, QFile::encodeName(to));
}

} // namespace testsupport
