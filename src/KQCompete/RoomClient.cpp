#include "KQCompete/RoomClient.h"

#include "KQCompete/RoomSettings.h"

#include "Foundation/HeaderText.h"
#include "Localization/Localization.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QWebSocket>

#include <nlohmann/json.hpp>

namespace kqcompete {

RoomClient::RoomClient(QUrl url, std::optional<QString> token, std::shared_ptr<Scheduler> scheduler,
                       Clock clock, QObject *parent)
    : QObject(parent), url_(std::move(url)), token_(std::move(token)),
      scheduler_(std::move(scheduler)), clock_(std::move(clock)) {}

RoomClient::~RoomClient() {
    close();
}

RoomClient::Clock RoomClient::systemClock() {
    return [] { return double(QDateTime::currentMSecsSinceEpoch()); };
}

int RoomClient::handshakeStatus(const QString &errorText) {
    // QWebSocket reports a refused upgrade only in words: "... Unhandled http status code: 409
    // (Conflict)." The 401 of an authentication challenge has its own wording in some versions.
    static const QRegularExpression status(QStringLiteral("http status code:? *(\\d{3})\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = status.match(errorText);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString RoomClient::refusalText(int status) {
    const char *key = status == 409   ? "Phòng đã đủ 25 người."
                      : status == 404 ? "Không có phòng với mã này."
                      : status == 403 ? "Sai mật khẩu phòng."
                                      : nullptr;
    return key ? QString::fromStdString(l10n::tr(key)) : QString();
}

void RoomClient::connect() {
    closed_ = false;
    reconnect_.reset();
    if (QWebSocket *old = current()) {
        // Dropped without a close frame; its late signals carry an old generation.
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
    const quint64 generation = ++generation_;
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    socket_ = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, generation](const QString &text) { received(generation, text); });
    // Binary frames carry nothing for the client.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, generation, socket](QAbstractSocket::SocketError error) {
                         failed(generation, socket->errorString(), error);
                     });
    // Queued: a failed lookup or a refused handshake reports the disconnect before the error,
    // and the error is the one that says what happened.
    QObject::connect(
        socket, &QWebSocket::disconnected, this,
        [this, generation] { failed(generation, QString()); }, Qt::QueuedConnection);

    QNetworkRequest request(url_);
    request.setTransferTimeout(60 * 1000);
    // A token that could split the header is not sent.
    if (const auto auth = token_ ? foundation::header::bearer(*token_) : std::nullopt)
        request.setRawHeader("authorization", *auth);
    socket->open(request);
}

void RoomClient::received(quint64 generation, const QString &text) {
    if (generation != generation_ || !current())
        return;
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > maxMessageBytes)
        return;
    auto state = decodeRoomState(std::string_view(bytes.constData(), bytes.size()));
    if (!state)
        return; // an undecodable message is dropped; the previous state stays valid
    offset_ = state->now - clock_();
    stateSeen_ = true;
    emit onState(*state);
}

void RoomClient::failed(quint64 generation, const QString &errorText,
                        QAbstractSocket::SocketError error) {
    if (generation != generation_ || !current())
        return;
    QWebSocket *socket = current();
    QString refusal = refusalText(handshakeStatus(errorText));
    // Retrying a name that never resolved only keeps the learner waiting; once the room has
    // answered, a failed lookup is a passing outage of the name service and is retried.
    if (refusal.isEmpty() && error == QAbstractSocket::HostNotFoundError && !stateSeen_)
        refusal = RoomSettings::isBuiltIn(url_) ? RoomSettings::notSetText()
                                                : RoomSettings::notFoundText(url_.host());
    // One failure shows as an error and then a disconnect: only the first one counts.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    socket_.clear();
    ++generation_;
    if (!refusal.isEmpty()) {
        emit onClose(refusal);
        return;
    }
    if (!closed_)
        scheduleReconnect();
}

void RoomClient::scheduleReconnect() {
    reconnect_ = scheduler_->schedule(reconnectSeconds * 1000, [this] {
        if (!closed_)
            connect();
    });
}

void RoomClient::send(const std::map<std::string, std::string> &message) {
    QWebSocket *socket = current();
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->sendTextMessage(QString::fromStdString(nlohmann::json(message).dump()));
}

void RoomClient::key(const QString &ch) {
    send({{"t", "k"}, {"c", ch.toStdString()}});
}

void RoomClient::close() {
    closed_ = true;
    reconnect_.reset();
    ++generation_;
    if (QWebSocket *socket = current()) {
        socket->disconnect(this);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        socket->deleteLater();
    }
    socket_.clear();
}

} // namespace kqcompete
