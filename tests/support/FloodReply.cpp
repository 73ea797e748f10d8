/*
 * Serves one HTTP exchange on loopback and counts how much of a long body the connection takes.
 * start() opens the listener and the thread running serve(), which reads a request, sleeps until
 * answer_ is set, then sends on a non-blocking socket until finish() notes an end. Both threads
 * share the flags and the byte count under mutex_ and signal through changed_. A pipe interrupts
 * the polls, which a condition variable cannot reach.
 */
#include "support/FloodReply.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace testsupport {

namespace {

constexpr qint64 kFillerPiece = 64 * 1024;
// The server's send buffer, fixed so that it does not grow with the transfer.
constexpr int kFloodSendBuffer = 64 * 1024;
// How often a full send queue looks again at the client's window.
constexpr int kWindowLookMs = 5;

// True when the client no longer takes bytes: its window stayed shut while data waited, long
// enough for the system to probe it.
bool clientStopped(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    int unsent = 0;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
        ::ioctl(fd, SIOCOUTQNSD, &unsent) != 0)
        return false;
    // A window below one filler piece counts as shut, since it need not fall to exactly 0. With
    // 30000 bytes unsent and a window of 0, one probe makes this true; before any probe it is
    // false.
    return unsent > 0 && info.tcpi_snd_wnd < kFillerPiece && info.tcpi_probes > 0;
}

} // namespace

FloodReply::FloodReply(qint64 announced, qint64 ceiling)
    : announced_(announced), ceiling_(ceiling) {}

// The thread may be asleep in poll or on changed_, so both are woken. The join comes before the
// closes, or serve() could poll a descriptor that is already closed.
FloodReply::~FloodReply() {
    if (thread_.joinable()) {
        // serve() never reads this byte, so the pipe stays readable and every later wait ends at
        // once.
        const char stop = 1;
        (void)!::write(wake_[1], &stop, 1);
        {
            std::lock_guard lock(mutex_);
            answer_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

// Port 0 lets the system choose, and getsockname tells which it took. The socket listens before
// the thread starts, so a client may connect as soon as this returns true. After a failure the
// destructor closes what was opened.
bool FloodReply::start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return false;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
    return true;
}

QUrl FloodReply::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

bool FloodReply::requestSeen() const {
    std::lock_guard lock(mutex_);
    return requestSeen_;
}

qint64 FloodReply::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

bool FloodReply::hungUp() const {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

// Only finish() sets end_, and serve() gets there only after a whole request, so this needs a
// client that sends one. A second call returns the same end at once.
FloodReply::End FloodReply::answerAndWait() {
    std::unique_lock lock(mutex_);
    answer_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return end_ != End::none; });
    return end_;
}

// The first end stays: a client that stalls and later hangs up leaves end_ at stalled and hungUp_
// true.
void FloodReply::finish(End end) {
    {
        std::lock_guard lock(mutex_);
        if (end_ == End::none)
            end_ = end;
        if (end == End::hungUp)
            hungUp_ = true;
    }
    changed_.notify_all();
}

void FloodReply::serve() {
    // Every wait also watches the wake pipe, which ends the thread.
    const auto waitFor = [this](int fd, short events, int ms) {
        // Gives -1 for the wake pipe, even if fd is ready too, 0 for a timeout or failed poll, and
        // otherwise the events of fd.
        pollfd fds[2] = {{fd, events, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, ms) < 0)
            return short(0);
        return fds[1].revents ? short(-1) : fds[0].revents;
    };
    if (waitFor(listener_, POLLIN, -1) <= 0)
        return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int sendBuffer = kFloodSendBuffer;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n")) {
        if (waitFor(fd, POLLIN, -1) <= 0) {
            ::close(fd);
            return;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        request.append(buffer, n);
    }
    {
        std::unique_lock lock(mutex_);
        requestSeen_ = true;
        changed_.wait(lock, [this] { return answer_; });
    }
    QByteArray head =
        "HTTP/1.1 200 Flood\r\ncontent-type: application/json\r\nconnection: close\r\n";
    if (announced_ >= 0)
        head += "content-length: " + QByteArray::number(announced_) + "\r\n";
    head += "\r\n";
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const QByteArray filler(kFillerPiece, ' ');
    qsizetype headLeft = head.size();
    for (;;) {
        if (headLeft > 0) {
            const ssize_t n = ::send(fd, head.constData() + head.size() - headLeft,
                                     size_t(headLeft), MSG_NOSIGNAL);
            if (n > 0) {
                headLeft -= n;
                continue;
            }
        } else {
            // The last piece is cut to fit: with a ceiling of 100000, 65536 bytes taken leave
            // 34464.
            const qint64 left = std::min(kFillerPiece, ceiling_ - written());
            if (left <= 0) {
                finish(End::ceiling);
                break;
            }
            const ssize_t n = ::send(fd, filler.constData(), size_t(left), MSG_NOSIGNAL);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                written_ += n;
                continue;
            }
        }
        // errno is still that of the failed send. Only a full buffer is waited out; MSG_NOSIGNAL
        // makes a closed connection an error here instead of a SIGPIPE.
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            finish(End::hungUp);
            break;
        }
        // The client may take bytes again once its main thread is back.
        if (clientStopped(fd))
            finish(End::stalled);
        if (waitFor(fd, POLLOUT, kWindowLookMs) < 0)
            break;
    }
    // Until the client hangs up.
    for (short got; !hungUp() && (got = waitFor(fd, POLLRDHUP, -1)) >= 0;) {
        if (got & (POLLRDHUP | POLLHUP | POLLERR)) {
            finish(End::hungUp);
            break;
        }
    }
    ::close(fd);
}

} // namespace testsupport
