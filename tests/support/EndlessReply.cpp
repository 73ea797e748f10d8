/*
 * Streams a filler body to each accepted connection under flow control. A connection's first
 * complete request head triggers the response head and the first feed(); after that the socket's
 * bytesWritten signal calls feed() again until the body is out. A paced server stops at its window
 * and may then have nothing buffered that would raise another signal, so resume() has to restart
 * it. Progress is kept per socket in clients_, while the counters add up over all connections.
 */
#include "support/EndlessReply.h"

#include <QTcpSocket>

#include <algorithm>
#include <vector>

namespace testsupport {

namespace {

constexpr qint64 kPiece = 64 * 1024;
// Written ahead of the client at most; the socket's own buffers hold the rest.
constexpr qint64 kAhead = 2 * kPiece;

} // namespace

EndlessReply::EndlessReply(qint64 bodyBytes, bool announce, int status)
    : bodyBytes_(bodyBytes), announce_(announce), status_(status) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection())
            serve(socket);
    });
}

bool EndlessReply::start() {
    return server_.listen(QHostAddress::LocalHost, 0);
}

void EndlessReply::pace(std::function<qint64()> taken, qint64 window) {
    taken_ = std::move(taken);
    window_ = window;
}

void EndlessReply::resume() {
    // The sockets are copied out first, so that the walk doesn't depend on the map while feed()
    // writes and closes; feed() looks each one up again.
    std::vector<QTcpSocket *> sockets;
    for (const auto &entry : clients_)
        sockets.push_back(entry.first);
    for (QTcpSocket *socket : sockets)
        feed(socket);
}

void EndlessReply::paceBy(QNetworkReply *reply, qint64 window) {
    pace([this] { return handed_; }, window);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // bytesAvailable() is everything unread, so the sum holds only if the reader empties the
        // reply after each signal: 10 bytes left unread would be counted twice.
        handed_ += reply->bytesAvailable();
        resume();
    });
}

QUrl EndlessReply::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

void EndlessReply::serve(QTcpSocket *socket) {
    ++connections_;
    clients_[socket] = {};
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this, socket] { clients_.erase(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        Client &c = clients_[socket];
        c.head += socket->readAll();
        // The head may arrive in several reads, hence the gathering. Once it has been answered,
        // further input on the connection is ignored.
        if (c.sent >= 0 || !c.head.contains("\r\n\r\n"))
            return;
        // Must leave -1 before feed(), which skips clients whose request isn't complete.
        c.sent = 0;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status_) + " Filler\r\n" +
                          "content-type: application/json\r\nconnection: close\r\n";
        if (announce_)
            head += "content-length: " + QByteArray::number(bodyBytes_) + "\r\n";
        socket->write(head + "\r\n");
        feed(socket);
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
}

void EndlessReply::feed(QTcpSocket *socket) {
    const auto it = clients_.find(socket);
    if (it == clients_.end() || it->second.sent < 0 ||
        socket->state() != QAbstractSocket::ConnectedState)
        return;
    Client &c = it->second;
    static const QByteArray filler(kPiece, ' ');
    if (c.sent >= bodyBytes_)
        return;
    while (c.sent < bodyBytes_ && socket->bytesToWrite() < kAhead) {
        qint64 room = bodyBytes_ - c.sent;
        // With nothing taken and a window of 100000, the first piece is 65536 bytes, the second
        // 34464, and then room is 0 until resume().
        if (taken_)
            room = std::min(room, taken_() + window_ - c.sent);
        if (room <= 0)
            return;
        QByteArray piece = filler.first(std::min(kPiece, room));
        if (c.sent == 0)
            piece[0] = '{';
        const qint64 n = socket->write(piece);
        if (n <= 0)
            return;
        c.sent += n;
        written_ += n;
    }
    // Closing still lets buffered bytes go out, and it is what ends a body sent without a length.
    if (c.sent >= bodyBytes_) {
        ++completed_;
        socket->disconnectFromHost();
    }
}

} // namespace testsupport
