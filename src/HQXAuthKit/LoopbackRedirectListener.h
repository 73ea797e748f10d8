// The browser's way back from a web sign-in: a one-shot HTTP listener on 127.0.0.1 with a free
// port. A GET of its path is answered with the given page and reported once; any other request
// gets 404 and the wait goes on. It stops listening after the first return and on close().
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace hqxauthkit {

class LoopbackRedirectListener : public QObject {
    Q_OBJECT
public:
    // `path` starts with "/"; `page` is the HTML answered to the return.
    LoopbackRedirectListener(QString path, QByteArray page, QObject *parent = nullptr);

    // False when no port could be had.
    bool listen();
    bool isListening() const { return server_.isListening(); }
    // "http://127.0.0.1:<port><path>"; empty while not listening.
    QUrl redirectURI() const;
    // Stops listening; requests already received are still answered.
    void close();

signals:
    // The URL of the return, its query as the browser sent it.
    void redirected(const QUrl &url);

private:
    void serve(QTcpSocket *socket);
    void handleRequest(QTcpSocket *socket, const QByteArray &requestLine);

    QTcpServer server_;
    QString path_;
    QByteArray page_;
    QUrl redirectURI_;
    bool returned_ = false;
};

} // namespace hqxauthkit
