// The content server's routes on a TestServer, serving a fixture folder:
//   <base>/manifest        {"version": V, "files": {name: sha256 hex}} over <root>/files
//   <base>/file/<name>     <root>/files/<name>
//   <base>/media/<id>.bin  <root>/media/<id>.bin
// It can require a bearer token, answer a status per path, or serve other bytes than the
// manifest's digest says.
#pragma once

#include "support/TestServer.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

namespace testsupport {

class ContentServer {
public:
    ContentServer(TestServer &server, QString root, QString basePath = "/api/app");

    // The client's base address: http://127.0.0.1:<port><basePath>.
    QUrl base() const;
    const QString &root() const { return root_; }

    void setVersion(qint64 version) { version_ = version; }
    // When set, requests without "authorization: Bearer <token>" get 401.
    void requireToken(std::optional<QByteArray> token) { token_ = std::move(token); }
    // `path` is relative to the base ("manifest", "file/a.json", "media/x.bin").
    void answerStatus(const QString &path, int status) { statuses_[path] = status; }
    void serveBody(const QString &path, const QByteArray &body) { bodies_[path] = body; }
    // Answers `path` without a length, in chunks.
    void serveChunked(const QString &path, int chunkSize) { chunked_[path] = chunkSize; }
    void clearOverrides();

    // Writes <root>/files/<name> (creating folders).
    void putFile(const QString &name, const QByteArray &bytes);
    void removeFile(const QString &name);
    // Writes <root>/media/<id>.bin as a bundle of these entries.
    void putMedia(const QString &id, const QMap<QString, QByteArray> &entries);

    QByteArray manifestJson() const;
    static QString sha256Hex(const QByteArray &bytes);

private:
    Reply handle(const Request &request) const;

    TestServer &server_;
    QString root_;
    QString basePath_;
    qint64 version_ = 1;
    std::optional<QByteArray> token_;
    QHash<QString, int> statuses_;
    QHash<QString, QByteArray> bodies_;
    QHash<QString, int> chunked_;
};

} // namespace testsupport
