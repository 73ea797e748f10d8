#pragma once
// The HTTP side of the room service: creating a room, the weekly board, and the two addresses
// that lead into a room. Holds only the base address and the network session it sends through;
// `joinURL` and `socketURL` are pure.
//
// Calls run on the calling thread's event loop and report through a QFuture whose result
// rethrows the RoomAPIError that ended the call.

#include "KQCompete/Board.h"

#include <QFuture>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace kqcompete {

class RoomAPIError : public std::runtime_error {
public:
    enum class Kind {
        Transport,         // no answer: connection, time-out, cancelled
        BadServerResponse, // an answer that is not the expected one
        Json,              // a body that is not JSON
        Decoding,          // a body that does not read as the expected record
        TooLarge,          // an answer over the size limit
    };
    RoomAPIError(Kind kind, const QString &text)
        : std::runtime_error(text.toStdString()), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class RoomAPI {
public:
    static constexpr qint64 maxBodyBytes = 1024 * 1024;
    static constexpr int createTimeoutMs = 20 * 1000;
    static constexpr int boardTimeoutMs = 60 * 1000;

    RoomAPI(QUrl base, QNetworkAccessManager *session);

    const QUrl &base() const { return base_; }

    // POST "v1/rooms" with {"title", "password", "segs"}; the new room's code. Only a 201 whose
    // body is an object with a string "code" succeeds.
    QFuture<QString> create(const QString &token, const QString &title, const QString &password,
                            const QStringList &segs) const;
    // GET "v1/leaderboard"; any status whose body reads as a Board succeeds.
    QFuture<Board> board(const std::optional<QString> &token) const;

    // base/join/<code>; a password travels in the fragment ("#pw=..."), never to the server.
    QUrl joinURL(const QString &code, const QString &password) const;
    // wss://.../v1/rooms/<code>/ws?pid=..&name=..&pw=..[&view=1], whatever the base's scheme.
    QUrl socketURL(const QString &code, const QString &pid, const QString &name,
                   const QString &password, bool view) const;

private:
    QUrl urlFor(const QStringList &segments) const;

    QUrl base_;
    QNetworkAccessManager *session_;
};

} // namespace kqcompete
