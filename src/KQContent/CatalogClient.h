// Keeps the device's copy of the downloadable content in step with the content server: mirrors
// the server's manifest into the sealed pack store, fetches lazy files on demand and unpacks media
// bundles once per media id. The client keeps no state; everything lasting lives in the store.
//
// Server paths under `base`: "manifest", "file/<name>", "media/<id>.bin"; every request is a
// GET with "authorization: Bearer <token>" when a token is set. Operations run on the calling
// thread's event loop (the session's thread) and report through a QFuture, whose result rethrows
// the ContentError (or PackError) that ended the operation.
#pragma once

#include "KQContent/PackStore.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace kqcontent {

class CatalogClient {
public:
    // Largest answer accepted (a content file or media bundle); a longer one is abandoned as
    // TooLarge as soon as it passes the cap. The manifest has a smaller cap of its own.
    static constexpr qint64 defaultMaxBodyBytes = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxManifestBytes = 16LL * 1024 * 1024;

    CatalogClient(QUrl base, QNetworkAccessManager *session, std::optional<QString> token);

    const QUrl &base() const { return base_; }
    const std::optional<QString> &token() const { return token_; }
    void setMaxBodyBytes(qint64 limit) { maxBodyBytes_ = limit; }

    // One GET of `path` ("/" separates path segments, each percent-encoded); the body of a 200
    // answer. Other answers: PackError(status, path); no answer: ContentError(Transport).
    QFuture<QByteArray> get(const QString &path) const;

    // Mirrors the server's manifest into the store: with the local version equal to the remote
    // one, nothing more happens; otherwise stale files are removed, files for which `eager` is
    // true are downloaded, verified and sealed, and the manifest is written last. Gives the names
    // downloaded, in ascending order.
    QFuture<QStringList> refresh(const PackStore &store,
                                 std::function<bool(const QString &)> eager) const;

    // Downloads one file, checks its SHA-256 against `digest` and seals it.
    QFuture<void> fetch(const QString &name, const QString &digest, const PackStore &store) const;

    // Fetches `name` when it is not stored and the local manifest lists it.
    QFuture<void> ensure(const QString &name, const PackStore &store) const;

    // Downloads and unpacks the media bundle of `id` once; a 404 marks it as having none.
    QFuture<void> media(const QString &id, const PackStore &store) const;

    // Lower-case hex SHA-256.
    static QString hex(const QByteArray &bytes);

    static QString mediaMarker(const QString &id) { return QStringLiteral("media/done/") + id; }

private:
    using Done = std::function<void(QByteArray)>;
    using Failed = std::function<void(std::exception_ptr)>;

    // One GET of base/segments (each percent-encoded); `path` names the request in errors.
    void request(const QStringList &segments, const QString &path, Done done, Failed failed) const;
    void fetchThen(const QString &name, const QString &digest, const PackStore &store,
                   std::function<void()> done, Failed failed) const;
    QUrl urlFor(const QStringList &segments) const;
    static QStringList segmentsOf(const QString &path);

    QUrl base_;
    QNetworkAccessManager *session_;
    std::optional<QString> token_;
    qint64 maxBodyBytes_ = defaultMaxBodyBytes;
};

} // namespace kqcontent
