#pragma once
// The observable model of one joined room: the latest room state, the learner's own position in
// the current chunk (kept locally so the typed line follows every key at once), and the text of
// a refused connection. Owns the room's socket client and connects it when created. Setters
// notify only when the value changes. Main thread only.

#include "KQCompete/RoomAPI.h"
#include "KQCompete/RoomClient.h"
#include "KQCompete/RoomState.h"

#include <QObject>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace features::compete {

class RoomModel : public QObject {
    Q_OBJECT
public:
    using RoomState = kqcompete::RoomState;

    RoomModel(QString code, QString password, const QString &name, QString pid,
              std::optional<QString> token, bool projector, const kqcompete::RoomAPI &api,
              std::shared_ptr<kqcompete::RoomClient::Scheduler> scheduler =
                  foundation::eventLoopScheduler(),
              kqcompete::RoomClient::Clock clock = kqcompete::RoomClient::systemClock(),
              QObject *parent = nullptr);

    const QString &code() const { return code_; }
    const QString &password() const { return password_; }
    const QString &pid() const { return pid_; }
    bool projector() const { return projector_; }
    kqcompete::RoomClient &client() { return *client_; }

    const std::optional<RoomState> &state() const { return state_; }
    const std::optional<QString> &error() const { return error_; }
    int pos() const { return pos_; }
    const std::set<int> &bad() const { return bad_; }
    bool wrongNow() const { return wrongNow_; }

    // Judges one typed character (a grapheme cluster) and sends every key that can count,
    // right or wrong; true exactly when it was right and `pos` moved on.
    bool key(const QString &ch);

    // The learner's entry (first with this model's pid) in `in`, or in the current state.
    const RoomState::Player *me(const RoomState &in) const;
    const RoomState::Player *me() const { return state_ ? me(*state_) : nullptr; }

signals:
    void stateChanged();
    void errorChanged();
    void posChanged();
    void badChanged();
    void wrongNowChanged();

private:
    void apply(const RoomState &state);
    void setState(const RoomState &state);
    void setError(const QString &text);
    void setPos(int pos);
    void setBad(std::set<int> bad);
    void setWrongNow(bool wrong);
    // The folded characters of the current chunk, split once per chunk text.
    const std::vector<std::string> &chunkKeys();

    const QString code_;
    const QString password_;
    const QString pid_;
    const std::string pidUtf8_;
    const bool projector_;
    kqcompete::RoomClient *client_;

    std::optional<RoomState> state_;
    std::optional<QString> error_;
    int pos_ = 0;
    std::set<int> bad_;
    bool wrongNow_ = false;
    std::int64_t seg_ = -1; // the chunk the bookkeeping belongs to: `i` while running, else -1

    std::string cachedText_;
    bool cached_ = false;
    std::vector<std::string> keys_;
};

} // namespace features::compete
