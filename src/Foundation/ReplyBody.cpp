#include "Foundation/ReplyBody.h"

#include <QNetworkReply>

#include <algorithm>

namespace foundation::net {

namespace {

// How far the transfer may run ahead of the reader: the network thread stops reading the socket
// once this much is waiting, so a reply's bytes arrive only as fast as they are gathered.
constexpr qint64 kReadAhead = 256 * 1024;

bool announcedTooLong(QNetworkReply *reply, qint64 limit) {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && length.toLongLong() > limit;
}

} // namespace

void CappedBody::refuse(QNetworkReply *reply) {
    tooLarge_ = true;
    bytes_ = QByteArray();
    // Aborting finishes the reply; `tooLarge` is already set for whoever reads it then.
    if (reply->isRunning())
        reply->abort();
}

void CappedBody::gather(QNetworkReply *reply) {
    if (tooLarge_)
        return;
    if (announcedTooLong(reply, limit_)) {
        refuse(reply);
        return;
    }
    while (reply->bytesAvailable() > 0) {
        // One byte more than fits tells a body that passes the cap.
        const QByteArray chunk = reply->read(limit_ - bytes_.size() + 1);
        if (chunk.isEmpty())
            break;
        bytes_ += chunk;
        if (bytes_.size() > limit_) {
            refuse(reply);
            return;
        }
    }
}

bool CappedBody::complete(QNetworkReply *reply) {
    gather(reply);
    return !tooLarge_;
}

QString CappedBody::why() const {
    return QStringLiteral("larger than %1 bytes").arg(limit_);
}

std::shared_ptr<CappedBody> capBody(QNetworkReply *reply, qint64 limit) {
    auto body = std::make_shared<CappedBody>(std::max<qint64>(limit, 0));
    reply->setReadBufferSize(std::min(kReadAhead, body->limit() + 1));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body] {
        if (!body->tooLarge() && announcedTooLong(reply, body->limit()))
            body->gather(reply);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, body] { body->gather(reply); });
    return body;
}

} // namespace foundation::net
