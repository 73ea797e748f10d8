#pragma once
// The body of a network reply, gathered as it arrives and held to a cap: as soon as the announced
// length or the bytes received pass the cap, the transfer is aborted and what came is dropped, so
// a reply of any length costs no more memory than the cap (and one read buffer) before it is
// refused. Every client of an outside service reads its replies through this.
//
//     QNetworkReply *reply = session->get(request);
//     auto body = foundation::net::capBody(reply, 64 * 1024);
//     QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body] {
//         reply->deleteLater();
//         if (!body->complete(reply))
//             ... refused: larger than body->limit() bytes
//         else
//             ... body->take()
//     });

#include <QByteArray>
#include <QString>

#include <memory>

class QNetworkReply;

namespace foundation::net {

class CappedBody {
public:
    explicit CappedBody(qint64 limit) : limit_(limit) {}

    qint64 limit() const { return limit_; }
    // True once the reply passed the cap (its transfer was aborted then).
    bool tooLarge() const { return tooLarge_; }

    // Gathers what is left of `reply`; false when the body passed the cap. Call it once the
    // reply finished.
    bool complete(QNetworkReply *reply);
    // The body gathered; empty once it passed the cap.
    QByteArray take() { return std::move(bytes_); }

    // "larger than N bytes", for the callers' error texts.
    QString why() const;

    // Reads what `reply` has; aborts it past the cap (announced or received).
    void gather(QNetworkReply *reply);

private:
    void refuse(QNetworkReply *reply);

    qint64 limit_;
    QByteArray bytes_;
    bool tooLarge_ = false;
};

// Starts gathering `reply`'s body within `limit` bytes. Call it right after the request is sent,
// before anything else reads the reply.
std::shared_ptr<CappedBody> capBody(QNetworkReply *reply, qint64 limit);

} // namespace foundation::net
