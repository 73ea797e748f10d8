/*
 * Carries launch arguments from a later copy to the running one in one exchange: a line of JSON
 * out, a short acknowledgement back. The listening side works from event-loop signals, while the
 * sending side blocks and needs no event loop. Received launches are emitted at once or queued,
 * depending on whether delivery has been switched on, so none is lost while the window is being
 * built.
 */
#include "Program/LaunchHandoff.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace program {

namespace {

constexpr qint64 kMaxMessage = 64 * 1024;
const QByteArray kTaken = "taken\n";

} // namespace

LaunchHandoff::LaunchHandoff(const QString &socketPath, QObject *parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath);
    if (!server_->listen(socketPath))
        qWarning("LaunchHandoff: cannot listen on %s: %s", qPrintable(socketPath),
                 qPrintable(server_->errorString()));
    connect(server_, &QLocalServer::newConnection, this, &LaunchHandoff::take);
}

LaunchHandoff::~LaunchHandoff() {
    server_->close(); // removes the socket file
}

bool LaunchHandoff::listening() const {
    return server_->isListening();
}

// One line per copy: the arguments as a JSON array of texts.
void LaunchHandoff::take() {
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        QPointer<QLocalSocket> guarded(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A copy that says nothing is let go.
        QTimer::singleShot(10'000, socket, [guarded] {
            if (guarded)
                guarded->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line stays in the socket's buffer until more bytes arrive; over 65536
            // bytes without a newline ends the connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessage);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            if (!doc.isArray()) {
                socket->abort();
                return;
            }
            QStringList arguments;
            for (const auto &value : doc.array())
                arguments << value.toString();
            // Acknowledged before the launch is followed, so the sender can end without waiting
            // for window work, even when the launch is only queued.
            socket->write(kTaken);
            socket->flush();
            socket->disconnectFromServer();
            arrive(arguments);
        });
    }
}

void LaunchHandoff::arrive(const QStringList &arguments) {
    if (delivering_)
        emit arrived(arguments);
    else
        waiting_ << arguments;
}

void LaunchHandoff::deliver() {
    // Set before the loop, so a launch that comes in while a slot runs is emitted directly instead
    // of joining a list already taken.
    delivering_ = true;
    for (const QStringList &arguments : std::exchange(waiting_, {}))
        emit arrived(arguments);
}

bool LaunchHandoff::handOver(const QString &socketPath, const QStringList &arguments,
                             int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Compact JSON escapes newlines inside texts, so the one added below is the only one: `-pane`,
    // `home` travels as `["-pane","home"]` and a newline.
    QByteArray line =
        QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    line += '\n';
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        // The limit applies to each wait separately: with 2000 ms, connecting, writing and a reply
        // in one piece may take about 6 s.
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        reply += socket.readAll();
    }
    return reply == kTaken;
}

} // namespace program
