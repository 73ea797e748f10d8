#include "Foundation/ReplyBody.h"

#include <QNetworkReply>

#include <algorithm>

namespace foundation::net {

namespace {

// How far the transfer may run ahead of the reader: the network thread stops reading the socket
// once this much is waiting, so a reply's bytes arrive only as fast as they are gathered. Much
// less costs a large reply a hand-over per little piece; much more, long stretches of copying.
constexpr qint64 kReadAhead = 1024 * 1024;
// What is read at once when the reply cannot tell how much is waiting.
constexpr qint64 kPiece = 64 * 1024;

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
    for (qint64 available; (available = reply->bytesAvailable()) > 0;) {
        // Read straight onto the end of the body, what is there (a compressed reply only tells
        // that something is: a piece then), and one byte more than fits at most, which tells a
        // body that passes the cap.
        const qsizetype at = bytes_.size();
        const qint64 want = std::min(std::max(available, kPiece), limit_ - at + 1);
        if (at + want > bytes_.capacity()) {
            // Room for the announced length at once, else twice as much, within the cap.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            bytes_.reserve(std::max({qsizetype(at + want), std::min(2 * bytes_.capacity(), limit_),
                                     length.isValid() ? qsizetype(length.toLongLong()) : 0}));
        }
        bytes_.resize(at + want);
        const qint64 got = reply->read(bytes_.data() + at, want);
        bytes_.resize(at + std::max<qint64>(got, 0));
        if (bytes_.size() > limit_) {
            refuse(reply);
            return;
        }
        if (got <= 0)
            break;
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
    // A request that carries a body (a POST) starts on the next turn of the event loop, and its
    // network thread never hears of a size set before: without it, that thread reads on without
    // limit while the main thread is busy. Set again once the request is on its way.
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(reply->readBufferSize()); },
        Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body] {
        if (!body->tooLarge() && announcedTooLong(reply, body->limit()))
            body->gather(reply);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, body] { body->gather(reply); });
    return body;
}

} // namespace foundation::net
