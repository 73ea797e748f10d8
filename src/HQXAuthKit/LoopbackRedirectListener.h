// The browser's way back from a web sign-in: a one-shot HTTP listener on 127.0.0.1 with a free
// port. A GET of its path that the owner's check accepts is answered with the given page and
// reported once; one the check refuses gets 400, any other request 404, and the wait goes on.
// It stops listening after the first return and on close().
//
// Any local program can connect, so no connection may hold the listener up: a request head must
// arrive whole within a few seconds, at most a few connections wait for theirs at once (a new
// one pushes out the one that has waited longest, unless its whole head has come), and
// accepting goes on after the process ran out of descriptors. A whole request is always
// answered.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>

class QTcpSocket;

namespace hqxauthkit {

class LoopbackRedirectListener : public QObject {
    Q_OBJECT
public:
    // Whether a return is the one awaited (its query as the browser sent it).
    using Check = std::function<bool(const QUrl &url)>;

    static constexpr int kHeadTimeoutMs = 5000;
    static constexpr int kMaxWaiting = 16;
    static constexpr int kAcceptRetryMs = 100;

    // `path` starts with "/"; `page` is the HTML answered to the return. Without a check every
    // return is taken.
    LoopbackRedirectListener(QString path, QByteArray page, Check check = {},
                             QObject *parent = nullptr);
    ~LoopbackRedirectListener() override;

    // False when no port could be had.
    bool listen();
    bool isListening() const { return server_.isListening(); }
    // "http://127.0.0.1:<port><path>"; empty while not listening.
    QUrl redirectURI() const;
    // Stops listening; requests already received are still answered.
    void close();
    // Connections still waiting for their request head.
    int waiting() const { return int(waiting_.size()); }
    // Times accepting a connection failed (out of descriptors, say); accepting goes on.
    int acceptFailures() const { return acceptFailures_; }
    // How long a connection may take to send its request head; kHeadTimeoutMs unless set.
    void setHeadTimeout(int ms) { headTimeoutMs_ = ms; }

signals:
    // The URL of the return, its query as the browser sent it.
    void redirected(const QUrl &url);

private:
    void acceptAll();
    void resumeAfterError();
    void serve(QTcpSocket *socket);
    void handleRequest(QTcpSocket *socket, const QByteArray &requestLine);
    // Makes room for one more: the connection that has waited longest is answered when its
    // whole head is there, else dropped.
    void pushOutOldest();
    // No longer waiting for a head: answered, gone, or pushed out.
    void forget(QTcpSocket *socket);
    void drop(QTcpSocket *socket);

    QTcpServer server_;
    QString path_;
    QByteArray page_;
    Check check_;
    QUrl redirectURI_;
    bool returned_ = false;
    int headTimeoutMs_ = kHeadTimeoutMs;
    int acceptFailures_ = 0;
    std::deque<QTcpSocket *> waiting_; // oldest first
};

} // namespace hqxauthkit
