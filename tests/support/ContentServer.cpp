/*
 * Serves a folder on disk: handle() checks the token, then the test's overrides, and only then
 * reads from `root_`. Files are read anew at each request, so what putFile(), putMedia() or
 * removeFile() changed shows in the next answer. The manifest is also built per request, from the
 * files present; overrides do not enter it.
 */
#include "support/ContentServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

namespace testsupport {

namespace {

std::optional<QByteArray> readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    // Creates missing folders, so names may contain slashes.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

ContentServer::ContentServer(TestServer &server, QString root, QString basePath)
    : server_(server), root_(std::move(root)), basePath_(std::move(basePath)) {
    server_.route("", basePath_ + QLatin1Char('/'),
                  [this](const Request &request) { return handle(request); });
}

QUrl ContentServer::base() const {
    return server_.url(basePath_);
}

void ContentServer::clearOverrides() {
    statuses_.clear();
    bodies_.clear();
    chunked_.clear();
}

void ContentServer::putFile(const QString &name, const QByteArray &bytes) {
    writeFile(root_ + QStringLiteral("/files/") + name, bytes);
}

void ContentServer::removeFile(const QString &name) {
    QFile::remove(root_ + QStringLiteral("/files/") + name);
}

void ContentServer::putMedia(const QString &id, const QMap<QString, QByteArray> &entries) {
    QJsonObject index;
    QByteArray blob;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // The offset is the blob's size before this entry is added, so it counts from the start of
        // the blob. Entries "a" of 3 bytes and "b" of 5 give {"a":[0,3],"b":[3,5]}; that index
        // takes 21 bytes, so the blob starts at byte 4 + 21 = 25.
        index[it.key()] = QJsonArray{blob.size(), it.value().size()};
        blob += it.value();
    }
    const QByteArray indexBytes = QJsonDocument(index).toJson(QJsonDocument::Compact);
    QByteArray file(4, '\0');
    qToBigEndian<quint32>(quint32(indexBytes.size()), file.data());
    writeFile(root_ + QStringLiteral("/media/") + id + QStringLiteral(".bin"),
              file + indexBytes + blob);
}

QString ContentServer::sha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QByteArray ContentServer::manifestJson() const {
    QJsonObject files;
    const QString dir = root_ + QStringLiteral("/files");
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to "files", the same names that follow "file/" in a request.
        files[QDir(dir).relativeFilePath(path)] = sha256Hex(*readFile(path));
    }
    return QJsonDocument(QJsonObject{{"version", version_}, {"files", files}})
        .toJson(QJsonDocument::Compact);
}

Reply ContentServer::handle(const Request &request) const {
    if (token_ && request.header("authorization") != "Bearer " + *token_)
        return {401, "unauthorized", "text/plain", {}};
    // The extra 1 drops the slash after the base path.
    const QString path = request.path.mid(basePath_.size() + 1);
    // Overrides come before the method check, so they answer any method; a status wins over a
    // body.
    if (auto status = statuses_.constFind(path); status != statuses_.constEnd())
        return {*status, "answer set by the test", "text/plain", {}};
    if (auto body = bodies_.constFind(path); body != bodies_.constEnd())
        return {200, *body, "application/octet-stream", {}};
    if (request.method != "GET")
        return {405, "method not allowed", "text/plain", {}};
    if (path == QLatin1String("manifest"))
        return {200, manifestJson(), "application/json", {}};
    // Only a whole ".." part is refused: "file/../x" gets 400, "file/a..b" does not.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {400, "bad path", "text/plain", {}};
    std::optional<QByteArray> bytes;
    if (path.startsWith(QLatin1String("file/")))
        bytes = readFile(root_ + QStringLiteral("/files/") + path.mid(5));
    else if (path.startsWith(QLatin1String("media/")))
        bytes = readFile(root_ + QLatin1Char('/') + path);
    if (!bytes)
        return {404, "not found", "text/plain", {}};
    return {200, *bytes, "application/octet-stream", {}, chunked_.value(path, 0)};
}

} // namespace testsupport
