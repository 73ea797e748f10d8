// The coordinator's room entry: joining a room as a player or a projector, creating a room from
// a unit, and leaving.

#include "App/Coordinator/AppCoordinator.h"

#include <QPromise>
#include <QSettings>
#include <QStringList>
#include <QUuid>

#include "App/Compete/RoomModel.h"
#include "KQCompete/RoomAPI.h"
#include "KQCompete/RoomSettings.h"
#include "KQProgress/APIError.h"

namespace app {

namespace {

// Chunks a created room races through, at most.
constexpr std::size_t kMaxRoomChunks = 30;

} // namespace

features::compete::RoomModel *AppCoordinator::room() const {
    return room_;
}

kqcompete::RoomAPI AppCoordinator::roomAPI() {
    return kqcompete::RoomAPI(kqcompete::RoomSettings::base(*defaults_), network());
}

features::compete::RoomModel *AppCoordinator::joinRoom(const QString &code, const QString &password,
                                                       bool projector, QObject *parent) {
    // A projector gets a fresh random id each time, so several can watch from one device; a player
    // uses the device id and is the same participant on joining again.
    const QString pid =
        projector ? QStringLiteral("view-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                  : QString::fromStdString(save_.deviceID);
    std::optional<QString> token;
    if (account_)
        token = account_->token;
    // Ownership goes to `parent`. The model is only returned, not stored in room_; enterRoom does
    // that for the player's own room.
    auto *model = new features::compete::RoomModel(
        code, password, QString::fromStdString(displayName()), pid, std::move(token), projector,
        roomAPI(), foundation::eventLoopScheduler(), kqcompete::RoomClient::systemClock(), parent);
    return model;
}

void AppCoordinator::enterRoom(const QString &code, const QString &password) {
    // The old connection is closed at once, but the object is deleted from the event loop, so a
    // handler of it that is still running can finish.
    if (room_) {
        room_->client().close();
        room_->deleteLater();
    }
    room_ = joinRoom(code, password, false, this);
    emit roomChanged();
    setScreen(Screen::race());
}

QFuture<QString> AppCoordinator::createRoom(const QString &title, const QString &password,
                                            const std::string &unit) {
    // Without an account no request is sent. The refusal arrives as a 401 inside the future, so
    // callers handle it where they handle a failed request.
    if (!account_) {
        QPromise<QString> refused;
        refused.start();
        refused.setException(
            std::make_exception_ptr(kqprogress::APIError{401, QStringLiteral("unauthorized")}));
        refused.finish();
        return refused.future();
    }
    QStringList segs;
    if (auto built = lesson(unit, std::nullopt, std::nullopt, std::nullopt, true)) {
        for (const auto &para : built->paras)
            for (const auto &seg : para) {
                // The break leaves only the inner loop, but each later paragraph stops at its
                // first segment. Two paragraphs of 20 give 20 and then 10.
                if (std::size_t(segs.size()) == kMaxRoomChunks)
                    break;
                segs.push_back(QString::fromStdString(seg.en));
            }
    }
    // The continuation runs in the coordinator's thread and only on success, so a failed creation
    // enters no room. The room is entered before the caller receives the code.
    return roomAPI()
        .create(account_->token, title, password, segs)
        .then(this, [this, password](const QString &code) {
            enterRoom(code, password);
            return code;
        });
}

void AppCoordinator::leaveRoom() {
    if (room_) {
        room_->client().close();
        room_->deleteLater();
        // Cleared before the signal, so listeners that ask for the room find none. The screen
        // changes below happen even when there was no room.
        room_ = nullptr;
        emit roomChanged();
    }
    setScreen(Screen::main());
    setSection(Pane{Pane::Kind::compete});
}

} // namespace app
