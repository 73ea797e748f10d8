/*
 * Loads, checks and keeps the remote study configuration. At start the constructor takes the
 * cached document; later `refresh` fetches a newer one, and both paths must pass `accepted` before
 * anything is stored. `accept` then updates document, tag and "appControl" block through setters
 * that signal only real changes, and writes the cache. `updateRequirement` reads the decoded block
 * alone, so it needs no network.
 */
#include "KQProgress/RemoteConfigService.h"

#include "Foundation/JsonWrite.h"
#include "Foundation/PrivateFiles.h"
#include "Foundation/ReplyBody.h"
#include "QWCore/FreeFunctions.h"
#include "QWCore/Handles.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUtf8StringView>

#include <algorithm>
#include <array>
#include <limits>

namespace kqprogress {

namespace {

// What the cache file holds: the document as text, exactly as it was received, and the tag that
// came with it.
struct Cache {
    std::optional<std::string> etag;
    std::string json;
};

template <class Io> void jsonFields(Io &io, Cache &r) {
    io.optional("etag", r.etag);
    io.required("json", r.json);
}

// The block stays raw JSON here, so a faulty one is told apart from a missing one only when it is
// decoded in a second step.
struct Envelope {
    std::optional<nlohmann::json> appControl;
};

template <class Io> void jsonFields(Io &io, Envelope &r) {
    io.optional("appControl", r.appControl);
}

// Reads a version as three numbers: "2.10.3-beta" gives 2, 10, 3 and "2.x" gives 2, 0, 0. Pieces
// after the third are ignored.
std::array<long long, 3> triple(const QString &text) {
    // The part before the first "-" or "+".
    const QStringList cut =
        text.split(QRegularExpression(QStringLiteral("[-+]")), Qt::SkipEmptyParts);
    const QString core = cut.isEmpty() ? text : cut.front();
    std::array<long long, 3> out{0, 0, 0};
    const QStringList pieces = core.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        const long long n = pieces[i].toLongLong(&ok, 10);
        // `toLongLong` alone would also take a piece with white space around the number; such a
        // piece counts as 0.
        const bool digits =
            !pieces[i].isEmpty() &&
            std::all_of(pieces[i].begin(), pieces[i].end(), [](QChar c) { return c.isDigit(); });
        out[i] = ok && digits ? n : 0;
    }
    return out;
}

// An empty text counts as no entry, so a platform can be listed without setting a version or a
// link.
std::optional<QString> entry(const std::map<std::string, std::string> &map,
                             const QString &platform) {
    const auto it = map.find(platform.toStdString());
    if (it == map.end() || it->second.empty())
        return std::nullopt;
    return QString::fromStdString(it->second);
}

} // namespace

RemoteConfigService::RemoteConfigService(const QString &cacheDir, QObject *parent)
    : QObject(parent) {
    if (cacheDir.isEmpty())
        return;
    cachePath_ = QDir(cacheDir).filePath(QString::fromLatin1(kCacheFile));
    QFile file(cachePath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // With exceptions turned off, a damaged cache gives a discarded value, and the service starts
    // without a document.
    const auto value = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (value.is_discarded())
        return;
    auto cache = foundation::json::decode<Cache>(value);
    // The cached document is checked again, since the file may have changed or the engine's rules
    // may differ from those at the time of writing. The tag is taken only together with its
    // document: sent without one, it could bring a 304 and leave the service with nothing.
    if (!cache || !accepted(cache->json))
        return;
    remoteJSON_ = cache->json;
    if (cache->etag)
        etag_ = QString::fromStdString(*cache->etag);
    appControl_ = decodeAppControl(cache->json);
}

bool RemoteConfigService::accepted(const std::string &document) {
    // Outside input: a document the strict reader refuses (a repeated key anywhere) is not taken.
    if (!foundation::json::parseOrNothing(document))
        return false;
    try {
        // The engine reports a refusal by throwing, which becomes a plain false here.
        qwcore::validateRemoteConfig(document);
        return true;
    } catch (const qwcore::CoreFailure &) {
        return false;
    }
}

AppControlConfig RemoteConfigService::decodeAppControl(const std::string &document) {
    const auto value = foundation::json::parseOrNothing(document);
    if (!value)
        return {};
    const auto envelope = foundation::json::decode<Envelope>(*value);
    if (!envelope || !envelope->appControl)
        return {};
    // All four maps are required, so a block that lacks one counts as empty as a whole.
    return foundation::json::decode<AppControlConfig>(*envelope->appControl)
        .value_or(AppControlConfig{});
}

// Compares number by number, not as text: 1.10.0 is newer than 1.9.9. A suffix has no weight, so
// "2.0.0-beta" equals "2.0.0".
int RemoteConfigService::compareSemver(const QString &a, const QString &b) {
    const auto x = triple(a);
    const auto y = triple(b);
    for (int i = 0; i < 3; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

UpdateRequirement RemoteConfigService::updateRequirement(const QString &currentVersion,
                                                         const QString &platform) const {
    std::optional<QUrl> link;
    if (const auto text = entry(appControl_.updateUrl, platform)) {
        const QUrl url(*text, QUrl::StrictMode);
        // Only web links are offered; any other scheme shows no button.
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("https") || scheme == QLatin1String("http")))
            link = url;
    }
    // The minimum is tested before the recommendation. With version 1.4.0, a minimum of 1.5.0 and
    // a recommended 1.6.0, the answer is `required` with 1.5.0. A missing link does not weaken the
    // answer.
    if (const auto min = entry(appControl_.minSupportedVersion, platform);
        min && compareSemver(currentVersion, *min) < 0)
        return {UpdateRequirement::Kind::required, *min, link};
    if (const auto rec = entry(appControl_.recommendedVersion, platform);
        rec && compareSemver(currentVersion, *rec) < 0)
        return {UpdateRequirement::Kind::recommended, *rec, link};
    return {};
}

QFuture<void> RemoteConfigService::refresh(const QUrl &base, QNetworkAccessManager *session) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    if (!session || !base.isValid()) {
        promise->finish();
        return promise->future();
    }
    QUrl url = base;
    QString path = url.path();
    // "/content" and "/content/" both lead to "/content/study-config.json".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("study-config.json"));
    QNetworkRequest req(url);
    req.setTransferTimeout(kTimeoutMs);
    // Qt's own cache must not answer, so that the stored tag is compared by the server.
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (etag_)
        req.setRawHeader("if-none-match", etag_->toUtf8());
    QNetworkReply *reply = session->get(req);
    auto answer = foundation::net::capBody(reply, kMaxDocumentBytes);
    // The handler is bound to the reply, not to this object, so it still runs and finishes the
    // promise when the service is destroyed first; `self` is then null and nothing is stored.
    QPointer<RemoteConfigService> self(this);
    connect(reply, &QNetworkReply::finished, reply, [self, reply, answer, promise] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A document past the cap is dropped like any other that is not taken.
        const bool whole = answer->complete(reply);
        const QByteArray body = answer->take();
        // A 304 also ends here: the document and tag already held stay as they are.
        if (self && whole && status.isValid() && status.toInt() == 200 &&
            QUtf8StringView(body).isValidUtf8()) {
            // A reply without the header leaves the tag empty, which clears the old one; that tag
            // belonged to the previous document.
            std::optional<QString> tag;
            if (reply->hasRawHeader("etag"))
                tag = QString::fromUtf8(reply->rawHeader("etag"));
            std::string document = body.toStdString();
            if (accepted(document))
                self->accept(std::move(document), std::move(tag));
        }
        promise->finish();
    });
    return promise->future();
}

void RemoteConfigService::accept(std::string document, std::optional<QString> etag) {
    // Decoded before the document is moved away. Each setter signals at once, so a slot on
    // `remoteJSONChanged` still sees the former tag and block, while one on `appControlChanged`
    // sees all three new values.
    AppControlConfig control = decodeAppControl(document);
    setRemoteJSON(std::move(document));
    setEtag(std::move(etag));
    setAppControl(std::move(control));
    writeCache();
}

void RemoteConfigService::writeCache() const {
    if (cachePath_.isEmpty() || !remoteJSON_)
        return;
    Cache cache;
    if (etag_)
        cache.etag = etag_->toStdString();
    cache.json = *remoteJSON_;
    // Writes to a temporary file that replaces the cache only on commit, so a reader never meets
    // half a document.
    QSaveFile file(cachePath_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Done before the content is written, not after.
    foundation::makePrivate(file);
    file.write(
        QByteArray::fromStdString(foundation::json::write<nlohmann::ordered_json>(cache).dump()));
    file.commit(); // a failed write keeps the older cache; memory has the new document
}

void RemoteConfigService::setRemoteJSON(std::optional<std::string> value) {
    if (value == remoteJSON_)
        return;
    remoteJSON_ = std::move(value);
    emit remoteJSONChanged();
}

void RemoteConfigService::setEtag(std::optional<QString> value) {
    if (value == etag_)
        return;
    etag_ = std::move(value);
    emit etagChanged();
}

void RemoteConfigService::setAppControl(AppControlConfig value) {
    if (value == appControl_)
        return;
    appControl_ = std::move(value);
    emit appControlChanged();
}

} // namespace kqprogress
