/*
 * Downloads content over HTTP and puts it in a PackStore. All traffic goes through request(),
 * which hands the body or an exception to callbacks; the public calls turn those into futures.
 * Listed files pass through fetchThen, which checks the digest before storing. A refresh compares
 * the server's manifest with the stored one and walks the differences in a Refresh job, kept alive
 * by the callbacks that hold it.
 */
#include "KQContent/CatalogClient.h"

#include "Foundation/HeaderText.h"
#include "Foundation/ReplyBody.h"
#include "KQContent/ContentError.h"
#include "KQContent/MediaBundle.h"
#include "KQContent/SafeName.h"

#include "qw/crypto.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include <memory>
#include <vector>

namespace kqcontent {

namespace {

// In milliseconds. Qt applies it to a stretch without any data, so a long download that keeps
// moving is not cut off.
constexpr int kTimeoutMs = 30 * 1000;

// Shared because QPromise cannot be copied, while the std::function callbacks that hold it must
// be. It is started before anything can report a result.
template <typename T> std::shared_ptr<QPromise<T>> started() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// The exception has to be set before finish(), as a finished promise takes no more results.
template <typename T>
std::function<void(std::exception_ptr)> failInto(std::shared_ptr<QPromise<T>> p) {
    return [p](std::exception_ptr e) {
        p->setException(e);
        p->finish();
    };
}

std::function<void()> finishInto(std::shared_ptr<QPromise<void>> p) {
    return [p] { p->finish(); };
}

template <typename E> std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

ContentError refusedName(const QString &name) {
    return ContentError(ContentError::Kind::InvalidNameWrite,
                        QStringLiteral("refused content name: %1").arg(name));
}

} // namespace

// The session is not owned. Without one, each request fails with a Transport error.
CatalogClient::CatalogClient(QUrl base, QNetworkAccessManager *session,
                             std::optional<QString> token)
    : base_(std::move(base)), session_(session), token_(std::move(token)) {}

// SHA-256 in lower-case hex. fetchThen compares it as text, so a digest in the manifest must be
// lower case to match.
QString CatalogClient::hex(const QByteArray &bytes) {
    const auto digest = qw::sha256({reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                    static_cast<std::size_t>(bytes.size())});
    return QString::fromStdString(qw::hex_lower(digest));
}

// Encodes each segment by itself, so a "/" inside one cannot add a path level. A base path of
// "/c/" with the segments "file" and "x y" gives "/c/file/x%20y"; the trailing slashes go first to
// avoid a double one.
QUrl CatalogClient::urlFor(const QStringList &segments) const {
    QByteArray url = base_.toEncoded();
    while (url.endsWith('/'))
        url.chop(1);
    for (const auto &segment : segments)
        url += '/' + QUrl::toPercentEncoding(segment);
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

// Empty parts are dropped: "a//b/" gives "a" and "b".
QStringList CatalogClient::segmentsOf(const QString &path) {
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Calls either `done` or `failed`, once. Without a session `failed` runs before this returns, so
// callers must have their promise ready first; otherwise the answer comes later through the event
// loop.
void CatalogClient::request(const QStringList &segments, const QString &path, Done done,
                            Failed failed) const {
    if (!session_) {
        failed(error(ContentError(ContentError::Kind::Transport, QStringLiteral("no session"))));
        return;
    }
    QNetworkRequest req(urlFor(segments));
    req.setTransferTimeout(kTimeoutMs);
    // The bearer token must not follow a redirect to another host.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    // A token that could split the header is not sent.
    if (const auto auth = token_ ? foundation::header::bearer(*token_) : std::nullopt)
        req.setRawHeader("authorization", *auth);

    QNetworkReply *reply = session_->get(req);
    // The manifest is small; content files and media bundles may be large.
    const qint64 limit = segments.value(0) == QLatin1String("manifest") && segments.size() == 1
                             ? std::min(maxBodyBytes_, kMaxManifestBytes)
                             : maxBodyBytes_;
    auto body = foundation::net::capBody(reply, limit);
    // Captures everything by value and no `this`, so the client object may be gone by the time the
    // answer arrives.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, path, done, failed] {
        // The reply is still emitting its signal here, so it is deleted later from the event loop.
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const bool whole = body->complete(reply);
        // Qt also reports a 404 as a network error. The status is therefore tested first, so that
        // the caller gets a PackError carrying 404, which media() depends on.
        const auto netError = reply->error();
        // The body of an answer other than 200 is dropped, however long it was.
        if (status.isValid() && status.toInt() != 200) {
            failed(error(PackError(status.toInt(), path)));
        } else if (!whole) {
            failed(
                error(ContentError(ContentError::Kind::TooLarge,
                                   QStringLiteral("answer to %1 is %2").arg(path, body->why()))));
        } else if (netError != QNetworkReply::NoError) {
            failed(error(ContentError(ContentError::Kind::Transport, reply->errorString())));
        } else if (!status.isValid()) {
            // There was no network error but no HTTP status either, which is reported as status 0.
            failed(error(PackError(0, path)));
        } else {
            done(body->take());
        }
    });
}

QFuture<QByteArray> CatalogClient::get(const QString &path) const {
    auto promise = started<QByteArray>();
    request(
        segmentsOf(path), path,
        [promise](QByteArray body) {
            promise->addResult(std::move(body));
            promise->finish();
        },
        failInto(promise));
    return promise->future();
}

// The name is checked before any request, since it becomes both a path on the server and a name in
// the store. The callback keeps its own copy of the store because it outlives this call.
void CatalogClient::fetchThen(const QString &name, const QString &digest, const PackStore &store,
                              std::function<void()> done, Failed failed) const {
    if (!safeName(name)) {
        failed(error(refusedName(name)));
        return;
    }
    request(
        segmentsOf(QStringLiteral("file/") + name), QStringLiteral("file/") + name,
        [name, digest, store, done, failed](QByteArray body) {
            // A body that fails its digest is never sealed or used.
            if (hex(body) != digest) {
                // Status 0 marks a failure that did not come from an HTTP status.
                failed(error(PackError(0, name)));
                return;
            }
            try {
                store.write(name, body);
            } catch (const ContentError &) {
                failed(std::current_exception());
                return;
            }
            done();
        },
        failed);
}

QFuture<void> CatalogClient::fetch(const QString &name, const QString &digest,
                                   const PackStore &store) const {
    auto promise = started<void>();
    fetchThen(name, digest, store, finishInto(promise), failInto(promise));
    return promise->future();
}

// Finishes without an error when the file is already stored, and also when there is no local
// manifest or the manifest does not list the name. Success therefore does not prove that the file
// is there.
QFuture<void> CatalogClient::ensure(const QString &name, const PackStore &store) const {
    auto promise = started<void>();
    if (store.has(name)) {
        promise->finish();
        return promise->future();
    }
    const auto local = store.manifest();
    // Without a manifest the iterator is a mere placeholder; the test of `local` below comes
    // first, so it is never compared.
    const auto listed = local ? local->files.find(name) : decltype(local->files.end()){};
    if (!local || listed == local->files.end()) {
        promise->finish();
        return promise->future();
    }
    fetchThen(name, listed->second, store, finishInto(promise), failInto(promise));
    return promise->future();
}

// An id is settled once its marker is in the store, and later calls then finish without a request.
// The marker is written after a complete bundle, or when the server answers 404.
QFuture<void> CatalogClient::media(const QString &id, const PackStore &store) const {
    auto promise = started<void>();
    const QString marker = mediaMarker(id);
    auto fail = failInto(promise);
    if (!safeName(marker)) {
        fail(error(refusedName(id)));
        return promise->future();
    }
    if (store.has(marker)) {
        promise->finish();
        return promise->future();
    }
    // Runs after all entries are written. If one of them fails there is no marker, and the next
    // call downloads the bundle again.
    auto writeMarker = [store, marker, promise, fail] {
        try {
            store.write(marker, {});
        } catch (const ContentError &) {
            fail(std::current_exception());
            return;
        }
        promise->finish();
    };
    // The id is one path segment: a "/" inside it is encoded, not a separator.
    const QString path = QStringLiteral("media/") + id + QStringLiteral(".bin");
    request(
        {QStringLiteral("media"), id + QStringLiteral(".bin")}, path,
        [store, writeMarker, fail](QByteArray body) {
            try {
                for (const auto &entry : MediaBundle::entries(body))
                    store.write(QStringLiteral("media/") + entry.path, entry.data);
            } catch (const ContentError &) {
                fail(std::current_exception());
                return;
            }
            writeMarker();
        },
        [writeMarker, fail](std::exception_ptr e) {
            // Rethrowing is the way to learn the type behind an exception_ptr.
            try {
                std::rethrow_exception(e);
            } catch (const PackError &pe) {
                // The server has no media for this id. The marker records that, so it is not asked
                // again.
                if (pe.status() == 404) {
                    writeMarker();
                    return;
                }
                fail(e);
                return;
            } catch (...) {
            }
            fail(e);
        });
    return promise->future();
}

namespace {

// One refresh in progress: walks the remote files in name order, downloading eager ones one
// at a time, then removes dropped files and writes the manifest last.
struct Refresh : std::enable_shared_from_this<Refresh> {
    CatalogClient client;
    PackStore store;
    std::function<bool(const QString &)> eager;
    std::shared_ptr<QPromise<QStringList>> promise;
    // Empty when the store has no manifest; then no file counts as current.
    std::optional<Manifest> local;
    Manifest remote;
    std::vector<std::pair<QString, QString>> files;
    std::size_t next = 0;
    QStringList downloaded;
    std::function<void(const QString &, const QString &, std::function<void()>,
                       std::function<void(std::exception_ptr)>)>
        fetch;

    Refresh(CatalogClient c, PackStore s) : client(std::move(c)), store(std::move(s)) {}

    void fail(std::exception_ptr e) {
        promise->setException(e);
        promise->finish();
    }

    void start(const QByteArray &manifestBody) {
        try {
            remote = Manifest::fromJson(manifestBody);
        } catch (const ContentError &) {
            fail(std::current_exception());
            return;
        }
        local = store.manifest();
        // Equal versions end the job with an empty list, without looking at the files themselves.
        // One that is missing from the store is left to ensure().
        if (local && local->version == remote.version) {
            promise->addResult(QStringList());
            promise->finish();
            return;
        }
        files.assign(remote.files.begin(), remote.files.end());
        advance();
    }

    // Handles files in a loop until one needs downloading, then returns; that download's callback
    // calls this again. `next` has already moved on by then, so the walk resumes at the following
    // file. The first failed download ends the job.
    void advance() {
        while (next < files.size()) {
            const auto [name, digest] = files[next++];
            if (local) {
                auto it = local->files.find(name);
                // A file is kept if the old manifest gives the same digest and the store still has
                // it. A changed digest or a missing file goes on to the steps below.
                if (it != local->files.end() && it->second == digest && store.has(name))
                    continue;
            }
            // The old copy goes even when the file is not eager. Otherwise ensure() would find it
            // in the store and never fetch the new content.
            store.remove(name);
            if (!eager(name))
                continue;
            // Keeps the job alive while the download runs, as nothing else need hold it.
            auto self = shared_from_this();
            fetch(
                name, digest,
                [self, name = name] {
                    self->downloaded.append(name);
                    self->advance();
                },
                [self](std::exception_ptr e) { self->fail(e); });
            return;
        }
        finish();
    }

    void finish() {
        if (local) {
            for (const auto &[name, digest] : local->files) {
                if (!remote.files.count(name))
                    store.remove(name);
            }
        }
        try {
            // Written last, so a refresh that fails earlier leaves the old version in place and
            // the next one goes through the files again.
            store.write(PackStore::manifestName, remote.toJson());
        } catch (const ContentError &) {
            fail(std::current_exception());
            return;
        }
        downloaded.sort();
        promise->addResult(downloaded);
        promise->finish();
    }
};

} // namespace

QFuture<QStringList> CatalogClient::refresh(const PackStore &store,
                                            std::function<bool(const QString &)> eager) const {
    auto job = std::make_shared<Refresh>(*this, store);
    job->eager = std::move(eager);
    job->promise = started<QStringList>();
    // Holds copies of the client and the store but not the job itself, which would keep the job
    // alive for ever through its own member.
    job->fetch = [client = *this, store](const QString &name, const QString &digest,
                                         std::function<void()> done, Failed failed) {
        client.fetchThen(name, digest, store, std::move(done), std::move(failed));
    };
    // The promise and `fetch` must be set before this, since without a session the failure
    // callback runs at once.
    request(
        {QStringLiteral("manifest")}, QStringLiteral("manifest"),
        [job](QByteArray body) { job->start(body); },
        [job](std::exception_ptr e) { job->fail(e); });
    return job->promise->future();
}

} // namespace kqcontent
