// A real HTTP server on 127.0.0.1 (a free port) for tests of network clients. Routes are matched
// by method and path prefix, first added first; every request is recorded. Other test servers
// (content, account, rooms, feedback) add their routes to one instance.
#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace testsupport {

struct Request {
    QByteArray method;
    QString path;        // decoded
    QByteArray rawPath;  // as sent, percent-encoding kept
    QByteArray rawQuery; // as sent, without the "?"
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First header of that name (case-insensitive); null when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/octet-stream";
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Sent with "Transfer-Encoding: chunked" and no length, in chunks of this many bytes.
    int chunkSize = 0;
    // When 0 or more: the full length is announced, only this many body bytes are sent, and the
    // connection closes (a transfer cut short).
    qsizetype cutAfter = -1;
};

class TestServer {
public:
    using Handler = std::function<Reply(const Request &)>;

    TestServer();
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Listens on 127.0.0.1 on a free port; false when it cannot.
    bool start();
    quint16 port() const { return port_; }
    // http://127.0.0.1:<port> followed by `path`.
    QUrl url(const QString &path = {}) const;

    // `method` empty matches every method. Unmatched requests get 404.
    void route(const QByteArray &method, const QString &pathPrefix, Handler handler);

    const std::vector<Request> &requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // Recorded requests whose decoded path equals `path`.
    int count(const QString &path) const;

private:
    struct Route {
        QByteArray method;
        QString prefix;
        Handler handler;
    };

    std::unique_ptr<QHttpServer> server_;
    quint16 port_ = 0;
    std::vector<Route> routes_;
    std::vector<Request> requests_;
};

} // namespace testsupport
