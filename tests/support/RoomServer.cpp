/*
 * Plays a room service on one local TLS port, answering plain HTTP requests itself and handing
 * WebSocket upgrades to a QWebSocketServer. onHead() peeks at what a connection sends, then either
 * answers through rest() and closes, or passes the socket on until it arrives in onSocket(). Rooms
 * and connected clients are kept in the object; a player's frames change the room's state in
 * onFrame(), and push() sends the whole state to the sockets of that room. Requests, frames and
 * closes are also kept in lists. start() has to succeed before url() and trustCertificate() are of
 * use.
 */
#include "support/RoomServer.h"
#include "support/JsonReplies.h"

#include "support/TestCertificate.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTextBoundaryFinder>
#include <QWebSocket>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace testsupport {

namespace {

// The most bytes a request may send without reaching the blank line that ends its head.
constexpr qsizetype kMaxHead = 64 * 1024;

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// "/v1/rooms/<code>/ws" gives the code; anything else an empty string.
QString socketCode(const QString &path) {
    // The leading slash gives an empty first part: "/v1/rooms/7/ws" splits into "", "v1", "rooms",
    // "7" and "ws". A trailing slash would make six parts and so no code.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() == 5 && parts[0].isEmpty() && parts[1] == QLatin1String("v1") &&
        parts[2] == QLatin1String("rooms") && !parts[3].isEmpty() &&
        parts[4] == QLatin1String("ws"))
        return parts[3];
    return {};
}

// Splits the text into characters as a reader sees them, so a letter followed by a combining
// accent is one entry. onFrame() compares a typed key with one whole entry.
QStringList graphemes(const QString &text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        out << text.mid(start, finder.position() - start);
        start = finder.position();
    }
    return out;
}

} // namespace

// Splits before decoding, so an encoded separator stays inside its value: "pw=a%26b&view" gives
// "a&b" for pw and an empty string for view. Of a repeated key the last value wins, and a plus
// sign stays a plus sign.
QMap<QString, QString> decodeQuery(const QByteArray &query) {
    QMap<QString, QString> out;
    for (const QByteArray &item : query.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        const QByteArray key = eq < 0 ? item : item.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : item.mid(eq + 1);
        out.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return out;
}

RoomServer::RoomServer() = default;

RoomServer::~RoomServer() {
    // Entries without a socket need no check, as deleting null does nothing.
    for (Client &client : clients_)
        delete client.socket.data();
    clients_.clear();
    sockets_.reset();
    tls_.reset();
}

bool RoomServer::start() {
    // One certificate per process: trusted certificates with one subject must not differ.
    static const TestCertificate made = makeLocalCertificate();
    // Without a certificate and key nothing is set up, and the start counts as failed.
    if (made.certificate.isNull() || made.key.isNull())
        return false;
    certificate_ = made.certificate;

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(made.certificate);
    config.setPrivateKey(made.key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls_ = std::make_unique<QSslServer>();
    tls_->setSslConfiguration(config);
    // TLS is already done by tls_, so this server does not listen itself and only speaks WebSocket
    // on the sockets that onHead() hands to it.
    sockets_ = std::make_unique<QWebSocketServer>(QStringLiteral("rooms"),
                                                  QWebSocketServer::NonSecureMode);
    QObject::connect(sockets_.get(), &QWebSocketServer::newConnection, sockets_.get(), [this] {
        while (sockets_->hasPendingConnections())
            onSocket(sockets_->nextPendingConnection());
    });
    QObject::connect(tls_.get(), &QTcpServer::pendingConnectionAvailable, tls_.get(), [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (tls_->hasPendingConnections())
            if (auto *socket = qobject_cast<QSslSocket *>(tls_->nextPendingConnection()))
                onEncrypted(socket);
    });
    // Port 0 lets the system choose a free one, so servers running side by side do not clash.
    if (!tls_->listen(QHostAddress::LocalHost, 0))
        return false;
    port_ = tls_->serverPort();
    return true;
}

QUrl RoomServer::url(const QString &path) const {
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port_) + path);
}

// Changes the default configuration of the whole process, so it must run after start(), which sets
// the certificate, and before the client makes the connections that should accept it.
void RoomServer::trustCertificate() const {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(certificate_);
    QSslConfiguration::setDefaultConfiguration(config);
}

void RoomServer::onEncrypted(QSslSocket *socket) {
    // With tls_ as the context object, onHead() can later remove this handler with a single
    // disconnect() call.
    QObject::connect(socket, &QSslSocket::readyRead, tls_.get(),
                     [this, socket] { onHead(socket); });
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that came before the handler was connected raise no new signal, so they are looked at
    // now.
    if (socket->bytesAvailable() > 0)
        onHead(socket);
}

// Starts over from the first byte each time data arrives and keeps nothing between calls. Until
// head and body are both complete it returns with the buffer untouched.
void RoomServer::onHead(QSslSocket *socket) {
    // Peeked, not read: an accepted handshake is read again by QWebSocketServer.
    const QByteArray seen = socket->peek(kMaxHead + 1);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    if (end < 0) {
        // Peeking one byte more than the limit tells a head that is too long from one that has
        // just reached it.
        if (seen.size() > kMaxHead)
            socket->abort();
        return;
    }
    Request request;
    // Splitting at the line feed leaves a carriage return on each line, which the trimming below
    // takes off.
    const QList<QByteArray> lines = seen.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() != 3) {
        socket->abort();
        return;
    }
    request.method = first[0];
    const QByteArray target = first[1];
    const qsizetype mark = target.indexOf('?');
    const QByteArray rawPath = mark < 0 ? target : target.left(mark);
    const QByteArray query = mark < 0 ? QByteArray() : target.mid(mark + 1);
    // For "/v1/rooms/7/ws?pw=x" this keeps the whole target, while `path` gets the decoded part
    // before the question mark and rawQuery gets "pw=x".
    request.rawPath = target;
    request.rawQuery = query;
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    length = request.header("content-length").toLongLong();
    // The 4 is the blank line itself: found at offset 200 with a body of 50, it takes 254 bytes
    // before the request is handled.
    const qsizetype headSize = end + 4;
    if (socket->bytesAvailable() < headSize + length)
        return; // the body is still coming

    const QString code = socketCode(request.path);
    if (!code.isEmpty() && request.header("upgrade").toLower() == "websocket") {
        // Recorded before it is judged, so handshakes() counts refused ones too.
        requests_.push_back(request);
        const int status = judgeHandshake(code, decodeQuery(query));
        if (status != 0) {
            // The request was only peeked at; reading it away keeps later data from having it
            // answered a second time.
            socket->readAll();
            answer(socket, Reply{status, {}, "text/plain", {}, 0});
            return;
        }
        // From here on the WebSocket server reads this socket; onHead() would take its frames for
        // HTTP heads.
        socket->disconnect(tls_.get());
        // The socket now belongs to the WebSocket side, so neither its own disconnecting nor tls_
        // as its parent may delete it.
        QObject::disconnect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->setParent(nullptr);
        sockets_->handleConnection(socket);
        return;
    }
    // Taking the head off first leaves the body as the next bytes to read.
    socket->read(headSize);
    request.body = socket->read(length);
    requests_.push_back(request);
    answer(socket, rest(request));
}

// Uses the status, content type, body and extra headers of the reply; its other settings have no
// effect here.
void RoomServer::answer(QSslSocket *socket, const Reply &reply) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) +
                     "\r\nContent-Type: " + reply.contentType +
                     "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                     "\r\nConnection: close\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + reply.body;
    socket->write(out);
    // Closes only after the bytes written above have gone out.
    socket->disconnectFromHost();
}

Reply RoomServer::rest(const Request &request) {
    if (request.method == "POST" && request.path == QLatin1String("/v1/rooms")) {
        // A prepared reply comes before the authorization check and makes no room.
        if (createReply_)
            return *createReply_;
        if (!request.header("authorization").startsWith("Bearer "))
            return jsonReply(401, {{"error", "unauthorized"}});
        // Broken JSON, a missing field and a field of the wrong type all throw types derived from
        // json::exception, so each of them ends in the 400 below.
        try {
            const nlohmann::json body = nlohmann::json::parse(request.body.toStdString());
            QStringList segs;
            for (const auto &seg : body.at("segs"))
                segs << QString::fromStdString(seg.get<std::string>());
            const QString code =
                addRoom(QString::fromStdString(body.at("title").get<std::string>()),
                        QString::fromStdString(body.at("password").get<std::string>()), segs);
            return jsonReply(201, {{"code", code.toStdString()}});
        } catch (const nlohmann::json::exception &) {
            return jsonReply(400, {{"error", "bad request"}});
        }
    }
    if (request.method == "GET" && request.path == QLatin1String("/v1/leaderboard")) {
        if (boardReply_)
            return *boardReply_;
        nlohmann::json board = {
            {"since", 1699833600000LL},
            {"rows",
             {{{"rank", 1}, {"name", "Lan"}, {"score", 120}, {"games", 3}, {"me", false}}}}};
        // The caller's own row depends only on the header being there; its value is not looked at.
        if (request.hasHeader("authorization"))
            board["me"] = {{"rank", 9}, {"name", "Tôi"}, {"score", 12}, {"games", 1}, {"me", true}};
        return jsonReply(200, board);
    }
    return jsonReply(404, {{"error", "not found"}});
}

// Returns 0 to accept, or the HTTP status to refuse with. The order decides which answer wins: a
// forced refusal, an unknown room, a wrong password. Viewers then pass without taking a seat, and
// a known pid passes even when the room is full. Players who have left still count towards the
// limit, since a disconnect only marks them offline.
int RoomServer::judgeHandshake(const QString &code, const QMap<QString, QString> &query) const {
    if (refuseStatus_ != 0)
        return refuseStatus_;
    const auto found = rooms_.constFind(code);
    if (found == rooms_.constEnd())
        return 404;
    if (query.value(QStringLiteral("pw")) != found->password)
        return 403;
    if (query.value(QStringLiteral("view")) == QLatin1String("1"))
        return 0;
    const std::string pid = query.value(QStringLiteral("pid")).toStdString();
    for (const auto &player : found->state.players)
        if (player.pid == pid)
            return 0; // the same player again
    return found->state.players.size() >= maxPlayers ? 409 : 0;
}

QString RoomServer::addRoom(const QString &title, const QString &password,
                            const QStringList &segs) {
    const QString code = QString::number(nextCode_++);
    Room room{code, password, segs, {}};
    room.state.title = title.toStdString();
    room.state.n = segs.size();
    // Milliseconds since the epoch at creation; push() sends the stored value and does not refresh
    // it.
    room.state.now = double(QDateTime::currentMSecsSinceEpoch());
    rooms_.insert(code, room);
    return code;
}

// Null for an unknown code. Otherwise it points at the stored room, so what a caller edits through
// it is what push() sends next.
RoomServer::Room *RoomServer::room(const QString &code) {
    auto found = rooms_.find(code);
    return found == rooms_.end() ? nullptr : &*found;
}

void RoomServer::change(const QString &code,
                        const std::function<void(kqcompete::RoomState &)> &edit) {
    // The edit is complete before the push, so clients get all its changes in one message. An
    // unknown code leaves `edit` uncalled.
    if (Room *r = room(code)) {
        edit(r->state);
        push(code);
    }
}

void RoomServer::push(const QString &code) {
    const Room *r = room(code);
    if (!r)
        return;
    // Encoded once and sent alike to players and viewers of the room.
    const QString text = QString::fromStdString(kqcompete::encodeRoomState(r->state));
    for (const Client &client : clients_)
        if (client.socket && client.code == code)
            client.socket->sendTextMessage(text);
}

// Sends the text as given, without touching the stored state, so it need not be a valid room
// state. The room is not looked up; only the clients' codes are compared.
void RoomServer::sendText(const QString &code, const QByteArray &text) {
    for (const Client &client : clients_)
        if (client.socket && client.code == code)
            client.socket->sendTextMessage(QString::fromUtf8(text));
}

void RoomServer::sendBinary(const QString &code, const QByteArray &data) {
    for (const Client &client : clients_)
        if (client.socket && client.code == code)
            client.socket->sendBinaryMessage(data);
}

void RoomServer::closeSockets(const QString &code) {
    for (const Client &client : clients_)
        if (client.socket && client.code == code)
            client.socket->close(QWebSocketProtocol::CloseCodeNormal);
}

// A client's entry stays in clients_ after it disconnects, so the connection state has to be
// checked as well.
int RoomServer::openSockets(const QString &code) const {
    int n = 0;
    for (const Client &client : clients_)
        if (client.socket && client.code == code &&
            client.socket->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

int RoomServer::handshakes() const {
    int n = 0;
    for (const Request &request : requests_)
        if (!socketCode(request.path).isEmpty())
            ++n;
    return n;
}

void RoomServer::onSocket(QWebSocket *socket) {
    const QUrl url = socket->requestUrl();
    // The query is taken still encoded because decodeQuery() decodes it; decoding twice would
    // split a value at an encoded "&".
    const QMap<QString, QString> query = decodeQuery(url.query(QUrl::FullyEncoded).toLatin1());
    Client client{socket, socketCode(url.path()), query.value(QStringLiteral("pid")),
                  query.value(QStringLiteral("view")) == QLatin1String("1")};
    Room *r = room(client.code);
    // The room was there when the handshake was judged, but the lookup is repeated because the
    // code comes from the URL again.
    if (!r) {
        socket->close();
        return;
    }
    // A viewer never enters the list of players, so it takes no seat and has no score.
    if (!client.view) {
        auto &players = r->state.players;
        // A pid seen before gets its old entry back, with its score and position.
        auto found = std::find_if(players.begin(), players.end(),
                                  [&](const auto &p) { return p.pid == client.pid.toStdString(); });
        if (found == players.end()) {
            kqcompete::RoomState::Player p;
            p.pid = client.pid.toStdString();
            p.name = query.value(QStringLiteral("name")).toStdString();
            // The first player to join becomes the host. Ranks follow the order of joining, so the
            // third player gets 3.
            p.host = players.empty();
            p.playing = true;
            p.rank = qint64(players.size()) + 1;
            players.push_back(p);
            // `found` still means "not there"; it has to point at the new entry for the line after
            // this block.
            found = players.end() - 1;
        }
        found->online = true;
    }
    // Added before the push at the end, so the newcomer receives the state as well.
    clients_.push_back(client);
    // The handlers hold their own copy of `client`, which stays valid while clients_ grows.
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                     [this, client](const QString &text) { onFrame(client, text.toUtf8()); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [this, client] {
        if (client.socket)
            closes_.push_back({client.code, client.pid, int(client.socket->closeCode())});
        // The room is looked up again by its code rather than through `r`. The player stays in the
        // list, only offline, so the same pid can return; nothing is pushed here, and the others
        // learn of it with the next push().
        if (Room *room = this->room(client.code)) {
            for (auto &p : room->state.players)
                if (p.pid == client.pid.toStdString() && !client.view)
                    p.online = false;
        }
        if (client.socket)
            client.socket->deleteLater();
    });
    push(client.code);
}

void RoomServer::onFrame(const Client &client, const QByteArray &text) {
    // Recorded before any check, so frames from viewers and malformed ones are kept too.
    frames_.push_back({client.code, client.pid, text});
    Room *r = room(client.code);
    if (!r || client.view)
        return;
    nlohmann::json message;
    try {
        message = nlohmann::json::parse(text.toStdString());
    } catch (const nlohmann::json::exception &) {
        return;
    }
    // These checks keep the get() below from throwing on a frame such as {"t": 5}.
    if (!message.is_object() || !message.contains("t") || !message["t"].is_string())
        return;
    const std::string t = message["t"].get<std::string>();
    auto &state = r->state;
    auto me = std::find_if(state.players.begin(), state.players.end(),
                           [&](const auto &p) { return p.pid == client.pid.toStdString(); });
    if (me == state.players.end())
        return;
    // Only the host can start, and the run uses just the first segment of the room.
    if (t == "start" && me->host && !r->segs.isEmpty()) {
        state.phase = kqcompete::RoomState::Phase::run;
        state.i = 0;
        state.text = r->segs.first().toStdString();
        // Everyone goes back to the start of the text; the scores are left alone and carry over
        // from one run to the next.
        for (auto &p : state.players) {
            p.pos = 0;
            p.done = false;
        }
    } else if (t == "lobby" && me->host) {
        state.phase = kqcompete::RoomState::Phase::lobby;
        // Without a text, key frames no longer pass the condition further down.
        state.text.reset();
    } else if (t == "k" && ignoreKeys_) {
        // The key has been recorded above, but it neither scores nor brings a push.
        return;
    } else if (t == "k" && message.contains("c") && message["c"].is_string() &&
               state.phase == kqcompete::RoomState::Phase::run && state.text && me->playing) {
        const QStringList chars = graphemes(QString::fromStdString(*state.text));
        const QString c = QString::fromStdString(message["c"].get<std::string>());
        // With the text "ab" and position 1, the key "b" moves to 2, adds a point and sets `done`.
        // A wrong key, or one after the end, changes nothing but still leads to the push below.
        if (me->pos < chars.size() && chars[me->pos] == c) {
            ++me->pos;
            ++me->score;
            me->done = me->pos == chars.size();
        }
    } else {
        // A frame that does not apply, such as a start from a player who is not the host, gets no
        // answer at all.
        return;
    }
    push(client.code);
}

} // namespace testsupport
