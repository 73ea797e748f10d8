#pragma once
// One WebSocket connection to one room. Every decoded room state message goes out through
// `onState`; the server's clock is estimated from the latest one. A handshake refused with 409,
// 404 or 403 goes out once through `onClose` with its text and ends the client's work; any other
// failure or close is silent and followed by a new connection one second later, without limit,
// until `close()`. A host without an address before any state has arrived is not retried either:
// `onClose` says that no room service is set (the built-in address) or that its host was not
// found; after the first state a failed lookup is retried like any other failure. Main thread
// only.

#include "KQCompete/RoomState.h"
#include "KQTyping/SegmentFlow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kqcompete {

class RoomClient : public QObject {
    Q_OBJECT
public:
    using Scheduler = foundation::Scheduler;
    // Wall-clock milliseconds since the Unix epoch.
    using Clock = std::function<double()>;

    static constexpr qint64 maxMessageBytes = 1024 * 1024;
    static constexpr double reconnectSeconds = 1.0;

    RoomClient(QUrl url, std::optional<QString> token,
               std::shared_ptr<Scheduler> scheduler = foundation::eventLoopScheduler(),
               Clock clock = systemClock(), QObject *parent = nullptr);
    // Closes the current connection.
    ~RoomClient() override;

    // Opens a new connection; the previous one, if any, is dropped.
    void connect();
    // One JSON object per text frame; nothing is sent without an open connection.
    void send(const std::map<std::string, std::string> &message);
    // The keystroke message {"t": "k", "c": ch}, ch exactly as typed.
    void key(const QString &ch);
    // Closes with 1000 and stops reconnecting; no signal follows.
    void close();

    // After close(): the client does nothing more.
    bool isClosed() const { return closed_; }
    // Server clock minus local clock in ms; 0 until the first state.
    double offset() const { return offset_; }
    double serverNow() const { return clock_() + offset_; }

    static Clock systemClock();
    // The HTTP status of a refused handshake, read from the socket's error text; 0 when none.
    static int handshakeStatus(const QString &errorText);
    // The user-facing text for a refusal status (409, 404, 403); empty for any other.
    static QString refusalText(int status);

signals:
    void onState(const kqcompete::RoomState &state);
    void onClose(const QString &text);

private:
    void received(quint64 generation, const QString &text);
    void failed(quint64 generation, const QString &errorText,
                QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError);
    void scheduleReconnect();
    QWebSocket *current() const { return socket_.data(); }

    QUrl url_;
    std::optional<QString> token_;
    std::shared_ptr<Scheduler> scheduler_;
    Clock clock_;
    QPointer<QWebSocket> socket_;
    // Which connection is current: signals of a replaced or closed socket carry an older one.
    quint64 generation_ = 0;
    bool closed_ = false;
    // A state has arrived on some connection of this client.
    bool stateSeen_ = false;
    double offset_ = 0;
    std::unique_ptr<Scheduler::Handle> reconnect_;
};

} // namespace kqcompete
