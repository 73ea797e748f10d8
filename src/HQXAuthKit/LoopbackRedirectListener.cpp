#include "HQXAuthKit/LoopbackRedirectListener.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace hqxauthkit {

namespace {

// A browser's request head is far smaller; more is not a browser.
constexpr qsizetype kMaxRequestHead = 16 * 1024;
// How long an answered connection may take to drain before it is dropped.
constexpr int kDrainMs = 5000;

// Answers, closes the connection once the answer is written and then frees the socket, even
// after the listener itself is gone.
void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &contentType,
            const QByteArray &body) {
    socket->disconnect();
    socket->setParent(nullptr);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(kDrainMs, socket, [socket] {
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

LoopbackRedirectListener::LoopbackRedirectListener(QString path, QByteArray page, QObject *parent)
    : QObject(parent), path_(std::move(path)), page_(std::move(page)) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection())
            serve(socket);
    });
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

void LoopbackRedirectListener::serve(QTcpSocket *socket) {
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
        head->append(socket->readAll());
        const qsizetype end = head->indexOf("\r\n\r\n");
        if (end < 0) {
            if (head->size() > kMaxRequestHead)
                answer(socket, "400 Bad Request", "text/plain; charset=utf-8", "Bad Request");
            return;
        }
        handleRequest(socket, head->left(head->indexOf("\r\n")));
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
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
    returned_ = true;
    QUrl url = redirectURI_;
    if (target.size() > path.size())
        url.setQuery(QString::fromUtf8(target.mid(path.size() + 1)), QUrl::TolerantMode);
    answer(socket, "200 OK", "text/html; charset=utf-8", page_);
    server_.close();
    emit redirected(url);
}

} // namespace hqxauthkit
