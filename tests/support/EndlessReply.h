// A server on 127.0.0.1 that answers every request with one long body: a status line, the given
// headers, then filler bytes, written only as fast as the client takes them. It counts what it
// wrote, so a test can tell whether a client stopped a reply early or read it to the end.
//
// What the sockets take is no measure of what the client read: the system grows a connection's
// buffers to tens of megabytes, and the client's network thread empties them ahead of the reader.
// Paced by what the client's reply has been handed, the server stays within a window of it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <map>

namespace testsupport {

class EndlessReply : public QObject {
public:
    // `bodyBytes` of filler ('{' then spaces, so that it is no JSON document); announced with
    // "content-length" when `announce` is true, else the connection's end closes the body.
    EndlessReply(qint64 bodyBytes, bool announce, int status = 200);

    bool start();
    // Writes no more than `window` bytes past what `taken()` says the client has been handed;
    // call `resume()` when that grows.
    void pace(std::function<qint64()> taken, qint64 window);
    void resume();
    // Paces the server by what `reply` is handed, counted in `handed()`. Call it as the reply is
    // made, before the client's own reader (which takes all there is) sees it.
    void paceBy(QNetworkReply *reply, qint64 window);
    qint64 handed() const { return handed_; }
    QUrl url(const QString &path = {}) const;

    // Body bytes written to clients so far, over every connection.
    qint64 written() const { return written_; }
    // Connections whose body went out whole.
    int completed() const { return completed_; }
    int connections() const { return connections_; }

private:
    void serve(QTcpSocket *socket);
    void feed(QTcpSocket *socket);

    struct Client {
        QByteArray head;  // the request as read so far
        qint64 sent = -1; // body bytes sent; -1 until the request is read
    };

    // Before the server: its sockets, going with it, still find their entries.
    std::map<QTcpSocket *, Client> clients_;
    QTcpServer server_;
    std::function<qint64()> taken_;
    qint64 window_ = 0;
    qint64 handed_ = 0;
    qint64 bodyBytes_;
    bool announce_;
    int status_;
    qint64 written_ = 0;
    int completed_ = 0;
    int connections_ = 0;
};

// A network access manager that shows each reply to `made` before the client sees it.
class ShowingAccess : public QNetworkAccessManager {
public:
    std::function<void(QNetworkReply *)> made;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &req,
                                 QIODevice *data) override {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, req, data);
        if (made)
            made(reply);
        return reply;
    }
};

} // namespace testsupport
