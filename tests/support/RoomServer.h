// A stand-in for the room service on 127.0.0.1: POST "v1/rooms", GET "v1/leaderboard" and the
// room socket "v1/rooms/<code>/ws" on one TLS port, with a certificate for 127.0.0.1 made when it
// starts (trust it with `trustCertificate`). It reads each request head itself so that it can
// refuse a socket handshake with a status: 409 for a 26th player, 404 for an unknown code, 403
// for a wrong password, or any status a test asks for. Accepted handshakes go on to
// QWebSocketServer. The whole room state is pushed to every socket of a room after every change.
// Requests (REST and handshakes, with their headers) and received frames are recorded.
#pragma once

#include "KQCompete/RoomState.h"
#include "support/TestServer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSslServer;
class QSslSocket;
class QWebSocket;
class QWebSocketServer;

namespace testsupport {

class RoomServer {
public:
    static constexpr int maxPlayers = 25;

    struct Frame {
        QString code;
        QString pid;
        QByteArray text;
    };
    struct Closed {
        QString code;
        QString pid;
        int closeCode = 0; // as the peer sent it; 1006 when the connection just dropped
    };
    struct Room {
        QString code;
        QString password;
        QStringList segs;
        kqcompete::RoomState state;
    };

    RoomServer();
    ~RoomServer();
    RoomServer(const RoomServer &) = delete;
    RoomServer &operator=(const RoomServer &) = delete;

    // Makes the certificate and listens on 127.0.0.1 on a free port; false when it cannot.
    bool start();
    quint16 port() const { return port_; }
    // https://127.0.0.1:<port> followed by `path`.
    QUrl url(const QString &path = {}) const;
    const QSslCertificate &certificate() const { return certificate_; }
    // Adds the certificate to Qt's default SSL configuration (CA certificates).
    void trustCertificate() const;

    // Canned answers; without one, POST makes a room and answers 201 {"code"}, GET the board.
    void setCreateReply(std::optional<Reply> reply) { createReply_ = std::move(reply); }
    void setBoardReply(Reply reply) { boardReply_ = std::move(reply); }
    // Every handshake refused with this status (0: the rules decide).
    void refuseHandshakes(int status) { refuseStatus_ = status; }
    // Keystrokes are recorded but change nothing and push nothing (for timing the sender alone).
    void ignoreKeys(bool ignore) { ignoreKeys_ = ignore; }

    // A room made directly; its code.
    QString addRoom(const QString &title, const QString &password, const QStringList &segs);
    Room *room(const QString &code);
    // Applies a change to a room's state and pushes it.
    void change(const QString &code, const std::function<void(kqcompete::RoomState &)> &edit);
    // Sends raw frames to every socket of a room.
    void sendText(const QString &code, const QByteArray &text);
    void sendBinary(const QString &code, const QByteArray &data);
    // Closes every socket of a room normally (1000).
    void closeSockets(const QString &code);
    int openSockets(const QString &code) const;

    const std::vector<Request> &requests() const { return requests_; }
    int handshakes() const;
    const std::vector<Frame> &frames() const { return frames_; }
    // Sockets that ended, in order.
    const std::vector<Closed> &closes() const { return closes_; }

private:
    struct Client {
        QPointer<QWebSocket> socket;
        QString code;
        QString pid;
        bool view = false;
    };

    void onEncrypted(QSslSocket *socket);
    void onHead(QSslSocket *socket);
    void answer(QSslSocket *socket, const Reply &reply);
    Reply rest(const Request &request);
    int judgeHandshake(const QString &code, const QMap<QString, QString> &query) const;
    void onSocket(QWebSocket *socket);
    void onFrame(const Client &client, const QByteArray &text);
    void push(const QString &code);

    std::unique_ptr<QSslServer> tls_;
    std::unique_ptr<QWebSocketServer> sockets_;
    QSslCertificate certificate_;
    quint16 port_ = 0;
    std::optional<Reply> createReply_;
    std::optional<Reply> boardReply_;
    int refuseStatus_ = 0;
    bool ignoreKeys_ = false;
    QMap<QString, Room> rooms_;
    std::vector<Client> clients_;
    std::vector<Request> requests_;
    std::vector<Frame> frames_;
    std::vector<Closed> closes_;
    int nextCode_ = 1000;
};

// The query of a request target, decoded RFC 3986 style ("+" stays "+").
QMap<QString, QString> decodeQuery(const QByteArray &query);

} // namespace testsupport
