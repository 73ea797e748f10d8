/*
 * Answers HTTP requests on the local machine from a list of routes that tests add. No route is
 * registered with QHttpServer itself, so every request falls to its missing handler, which records
 * the request, finds the first matching route and writes that route's reply whole, chunked or cut
 * short. Call start() before url(), since the port is known only then.
 */
#include "support/TestServer.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

#include <algorithm>

namespace testsupport {

namespace {

QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

} // namespace

// The first header of that name wins. An absent header and an empty one both give an empty result;
// hasHeader() tells them apart.
QByteArray Request::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool Request::hasHeader(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TestServer::TestServer() : server_(std::make_unique<QHttpServer>()) {
    server_->setMissingHandler(
        [this](const QHttpServerRequest &req, QHttpServerResponder &&responder) {
            Request r;
            r.method = methodName(req.method());
            // `path` is decoded and the raw one keeps its escapes: "/a%20b" is "/a b" here and
            // unchanged in `rawPath`.
            r.path = req.url().path();
            r.rawPath = req.url().path(QUrl::FullyEncoded).toUtf8();
            r.rawQuery = req.url().query(QUrl::FullyEncoded).toUtf8();
            r.headers = req.headers();
            r.body = req.body();
            // Recorded before the handler runs, so a handler that calls count() finds its own
            // request included.
            requests_.push_back(r);

            Reply reply{404, "not found", "text/plain", {}};
            // Routes are tried in the order they were added, by prefix: "/v1" added before "/v1/x"
            // hides it. An empty method matches any.
            for (const auto &route : routes_) {
                if ((route.method.isEmpty() || route.method == r.method) &&
                    r.path.startsWith(route.prefix)) {
                    reply = route.handler(r);
                    break;
                }
            }
            responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
            responder.writeHeader("Content-Type", reply.contentType);
            for (const auto &[key, value] : reply.headers)
                responder.writeHeader(key, value);
            // Promises the full length but sends less, then closes: a 10-byte body cut after 4
            // announces 10 and sends 4. This takes precedence over chunking.
            if (reply.cutAfter >= 0) {
                responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
                responder.writeBody(reply.body.first(std::min(reply.cutAfter, reply.body.size())));
                if (QTcpSocket *socket = responder.socket())
                    socket->disconnectFromHost();
                return;
            }
            if (reply.chunkSize <= 0) {
                responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
                responder.writeBody(reply.body);
                return;
            }
            responder.writeHeader("Transfer-Encoding", "chunked");
            QByteArray encoded;
            // Sizes are in hexadecimal and the last chunk may be shorter: 5 bytes in chunks of 2
            // go out as 2, 2 and 1, then the closing zero chunk.
            for (qsizetype at = 0; at < reply.body.size(); at += reply.chunkSize) {
                const QByteArray chunk = reply.body.mid(at, reply.chunkSize);
                encoded += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
            }
            responder.writeBody(encoded + "0\r\n\r\n");
        });
}

TestServer::~TestServer() = default;

bool TestServer::start() {
    // Port 0 lets the system pick a free port; a result of 0 means listening failed.
    port_ = server_->listen(QHostAddress::LocalHost, 0);
    return port_ != 0;
}

QUrl TestServer::url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}

void TestServer::route(const QByteArray &method, const QString &pathPrefix, Handler handler) {
    routes_.push_back({method, pathPrefix, std::move(handler)});
}

// Compares the whole decoded path, not a prefix, and counts requests of any method, answered by a
// route or not.
int TestServer::count(const QString &path) const {
    int n = 0;
    for (const auto &r : requests_)
        n += r.path == path ? 1 : 0;
    return n;
}

} // namespace testsupport
