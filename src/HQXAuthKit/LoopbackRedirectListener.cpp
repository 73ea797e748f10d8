#include "HQXAuthKit/LoopbackRedirectListener.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace hqxauthkit {

namespace {

// A browser's request head is far smaller; more is not a browser.
constexpr qsizetype kMaxRequestHead = 16 * 1024;
// How long an answered connection may take to drain before it is dropped.
constexpr int kDrainMs = 5000;

// Answers, closes the connection once the answer is written and then frees the socket, even
// after the listener itself is gone. The socket must no longer be tracked by the listener.
void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &contentType,
            const QByteArray &body) {
    socket->disconnect();
    socket->setParent(nullptr);
    // The socket's own timer frees it however the connection ends; a second deleteLater is
    // harmless, a delete while a signal of it runs is not.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kDrainMs, socket, [socket] {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
    });
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

} // namespace

LoopbackRedirectListener::LoopbackRedirectListener(QString path, QByteArray page, Check check,
                                                   QObject *parent)
    : QObject(parent), path_(std::move(path)), page_(std::move(page)), check_(std::move(check)) {
    connect(&server_, &QTcpServer::newConnection, this, &LoopbackRedirectListener::acceptAll);
    // Out of descriptors (or another failure of accept): the server pauses. Make room by
    // pushing out the connection that has waited longest, and try again shortly.
    connect(&server_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        ++acceptFailures_;
        if (!waiting_.empty())
            pushOutOldest();
        QTimer::singleShot(kAcceptRetryMs, this, &LoopbackRedirectListener::resumeAfterError);
    });
}

void LoopbackRedirectListener::resumeAfterError() {
    if (!server_.isListening())
        return;
    // The server keeps its first accept error for good and reads every later empty backlog
    // as that error again. Hand the same listening socket, backlog and all, to a fresh engine.
    const int fd = ::fcntl(int(server_.socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        QTimer::singleShot(kAcceptRetryMs, this, &LoopbackRedirectListener::resumeAfterError);
        return;
    }
    server_.close();
    if (!server_.setSocketDescriptor(fd))
        ::close(fd);
}

LoopbackRedirectListener::~LoopbackRedirectListener() {
    // Freed here, not as children of the server, so that no signal of theirs reaches a
    // half-destroyed listener.
    const std::deque<QTcpSocket *> open = std::move(waiting_);
    waiting_.clear();
    for (QTcpSocket *socket : open) {
        socket->disconnect();
        socket->abort();
        delete socket;
    }
}

bool LoopbackRedirectListener::listen() {
    if (!server_.listen(QHostAddress::LocalHost, 0))
        return false;
    redirectURI_ =
        QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path_));
    return true;
}

QUrl LoopbackRedirectListener::redirectURI() const {
    return server_.isListening() ? redirectURI_ : QUrl();
}

void LoopbackRedirectListener::close() {
    server_.close();
}

void LoopbackRedirectListener::acceptAll() {
    while (QTcpSocket *socket = server_.nextPendingConnection())
        serve(socket);
}

void LoopbackRedirectListener::serve(QTcpSocket *socket) {
    // Owned by the listener while it waits for the head, not by the server.
    socket->setParent(this);
    while (int(waiting_.size()) >= kMaxWaiting)
        pushOutOldest();
    waiting_.push_back(socket);

    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    // The timer goes with the socket; an answered socket is no longer waiting.
    connect(deadline, &QTimer::timeout, this, [this, socket] {
        if (std::find(waiting_.begin(), waiting_.end(), socket) != waiting_.end())
            drop(socket);
    });
    deadline->start(headTimeoutMs_);

    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
        head->append(socket->readAll());
        const qsizetype end = head->indexOf("\r\n\r\n");
        if (end < 0) {
            if (head->size() > kMaxRequestHead) {
                forget(socket);
                answer(socket, "400 Bad Request", "text/plain; charset=utf-8", "Bad Request");
            }
            return;
        }
        forget(socket);
        handleRequest(socket, head->left(head->indexOf("\r\n")));
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        forget(socket);
        socket->disconnect();
        socket->deleteLater();
    });
}

void LoopbackRedirectListener::pushOutOldest() {
    QTcpSocket *oldest = waiting_.front();
    // Its head may have come in already, with its readyRead not handled yet (a burst of
    // connections is accepted in one go): read what is there now, and a whole request is
    // answered instead of pushed out.
    oldest->waitForReadyRead(0);
    if (!waiting_.empty() && waiting_.front() == oldest)
        drop(oldest);
}

void LoopbackRedirectListener::forget(QTcpSocket *socket) {
    const auto it = std::find(waiting_.begin(), waiting_.end(), socket);
    if (it != waiting_.end())
        waiting_.erase(it);
}

void LoopbackRedirectListener::drop(QTcpSocket *socket) {
    forget(socket);
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
}

void LoopbackRedirectListener::handleRequest(QTcpSocket *socket, const QByteArray &requestLine) {
    // "GET /path?query HTTP/1.1"
    const QList<QByteArray> parts = requestLine.split(' ');
    const QByteArray target = parts.size() == 3 ? parts[1] : QByteArray();
    const QByteArray path = path_.toUtf8();
    const bool isReturn =
        parts.size() == 3 && parts[0] == "GET" && (target == path || target.startsWith(path + '?'));
    if (!isReturn || returned_) {
        answer(socket, "404 Not Found", "text/plain; charset=utf-8", "Not Found");
        return;
    }
    QUrl url = redirectURI_;
    if (target.size() > path.size())
        url.setQuery(QString::fromUtf8(target.mid(path.size() + 1)), QUrl::TolerantMode);
    // Not the return awaited (another program's guess): refused, and the wait goes on.
    if (check_ && !check_(url)) {
        answer(socket, "400 Bad Request", "text/plain; charset=utf-8", "Bad Request");
        return;
    }
    returned_ = true;
    answer(socket, "200 OK", "text/html; charset=utf-8", page_);
    server_.close();
    emit redirected(url);
}

} // namespace hqxauthkit
