/*
 * Turns each tracked event into a record at the back of an in-memory vector, mirrors the whole
 * vector to a JSON file, then posts records from the front. A record leaves the vector when a 2xx
 * answer covers it or when newer ones push it past the limit, so a failed batch stays for a later
 * send. The constructor reloads the file, which carries unsent records across a restart. The
 * vector has no lock, so calls and reply handlers must share one thread.
 */
#include "KQProgress/FunnelTracker.h"

#include "Foundation/JsonWrite.h"

#include "Foundation/PrivateFiles.h"
#include "Foundation/ReplyBody.h"
#include "qw/crypto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <memory>

namespace kqprogress {

namespace {

// Relies on oldest-first order: 203 records lose the first 3. The size test is needed because on a
// shorter queue the end iterator minus 200 would fall before the beginning.
void keepNewest(std::vector<FunnelRecord> &queue) {
    if (queue.size() > FunnelTracker::kQueueLimit)
        queue.erase(queue.begin(), queue.end() - FunnelTracker::kQueueLimit);
}

nlohmann::ordered_json arrayOf(const std::vector<FunnelRecord> &records) {
    return foundation::json::write<nlohmann::ordered_json>(records);
}

} // namespace

FunnelTracker::FunnelTracker(const QString &deviceID, const QString &cacheDir, QString platform,
                             std::optional<QString> appVersion, std::optional<QUrl> endpoint,
                             QNetworkAccessManager *session, bool allowNetworkInTests,
                             QObject *parent)
    : QObject(parent), deviceHash_(hashDevice(deviceID)), platform_(std::move(platform)),
      endpoint_(std::move(endpoint)), session_(session), allowNetworkInTests_(allowNetworkInTests) {
    if (appVersion)
        appVersion_ = *appVersion;
    else if (!QCoreApplication::applicationVersion().isEmpty())
        appVersion_ = QCoreApplication::applicationVersion();
    else
        appVersion_ = QStringLiteral("0.3.0");
    // An invalid URL becomes none, so later code has only the optional to test.
    if (endpoint_ && !endpoint_->isValid())
        endpoint_.reset();
    // The path stays empty, which writeQueue() takes to mean memory only.
    if (cacheDir.isEmpty())
        return;
    queuePath_ = QDir(cacheDir).filePath(QString::fromLatin1(kQueueFile));
    QFile file(queuePath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    auto loaded =
        foundation::json::decodeText<std::vector<FunnelRecord>>(file.readAll().toStdString());
    // Undecodable text leaves the queue empty, and the next track() replaces the file.
    if (!loaded)
        return;
    queue_ = std::move(*loaded);
    keepNewest(queue_);
}

QString FunnelTracker::hashDevice(const QString &deviceID) {
    const QByteArray utf8 = deviceID.toUtf8();
    const auto digest = qw::sha256({reinterpret_cast<const std::uint8_t *>(utf8.constData()),
                                    static_cast<std::size_t>(utf8.size())});
    return QString::fromStdString(qw::hex_lower({digest.data(), 16}));
}

void FunnelTracker::writeQueue() const {
    if (queuePath_.isEmpty())
        return;
    // The text goes to a temporary file that commit() renames into place, so an interrupted write
    // cannot leave half a queue.
    QSaveFile file(queuePath_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    foundation::makePrivate(file);
    file.write(QByteArray::fromStdString(arrayOf(queue_).dump()));
    file.commit(); // a failed write leaves the older file; memory keeps the queue
}

void FunnelTracker::track(FunnelEvent event, const std::map<std::string, std::string> &props,
                          const QDateTime &now) {
    FunnelRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    record.device_hash = deviceHash_.toStdString();
    record.event = std::string(foundation::json::enumName(event, kFunnelEvents));
    record.platform = platform_.toStdString();
    record.app_version = appVersion_.toStdString();
    if (!props.empty())
        record.props = props;
    record.at = now.toMSecsSinceEpoch();
    queue_.push_back(std::move(record));
    keepNewest(queue_);
    // Saved before any decision about sending, so the record does not depend on a post succeeding.
    writeQueue();

    if (!allowNetworkInTests_ && qEnvironmentVariableIsSet("XCTestConfigurationFilePath"))
        return;
    if (!endpoint_)
        return;
    // Deferred to the event loop, so track() returns before a request is built; the call is
    // dropped if the tracker is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { flush(); }, Qt::QueuedConnection);
}

QFuture<bool> FunnelTracker::flush() {
    // Shared because QPromise cannot be copied, while the callback holding it is. Each path must
    // call it exactly once.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto done = [promise](bool ok) {
        promise->addResult(ok);
        promise->finish();
    };
    if (queue_.empty()) {
        done(true);
        return promise->future();
    }
    if (!endpoint_ || !session_) {
        done(false);
        return promise->future();
    }
    // With 120 queued this copies the first 50, with 30 all of them. The queue itself is untouched
    // until the answer.
    const std::vector<FunnelRecord> batch(queue_.begin(),
                                          queue_.begin() + std::min(queue_.size(), kBatchSize));
    // Ids, not positions, mark what was sent: if track() drops the oldest of 200 records
    // meanwhile, erasing the first 50 would also remove one never posted.
    QSet<QString> ids;
    for (const auto &r : batch)
        ids.insert(QString::fromStdString(r.id));

    QNetworkRequest req(*endpoint_);
    req.setRawHeader("content-type", "application/json; charset=utf-8");
    req.setTransferTimeout(kTimeoutMs);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["events"] = arrayOf(batch);
    QNetworkReply *reply = session_->post(req, QByteArray::fromStdString(body.dump()));
    // The answer is not read, but held until the reply ends: a long one is cut off.
    auto answer = foundation::net::capBody(reply, kMaxReplyBytes);
    QPointer<FunnelTracker> self(this);
    // The reply is the context, not the tracker, so the future still finishes when the tracker is
    // gone.
    connect(reply, &QNetworkReply::finished, reply, [self, reply, answer, ids, done] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without an HTTP response the code is 0, which counts as failure.
        const int code = status.isValid() ? status.toInt() : 0;
        if (!self || !answer->complete(reply) || code < 200 || code > 299) {
            done(false);
            return;
        }
        std::erase_if(self->queue_, [&ids](const FunnelRecord &r) {
            return ids.contains(QString::fromStdString(r.id));
        });
        // Saves the removal, so accepted records are not reloaded and posted again after a
        // restart.
        self->writeQueue();
        done(true);
    });
    return promise->future();
}

} // namespace kqprogress
