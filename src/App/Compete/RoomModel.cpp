/*
 * Feeds room states from the socket client into observable fields and judges typed keys against
 * the current chunk. Each state passes through `apply`, which restarts the local bookkeeping when
 * the chunk changes and then stores the state. `key` needs a running state with text; it sends the
 * character on, then moves the position or marks a mistake. Within one chunk the local position
 * leads and the one in incoming states is ignored.
 */
#include "App/Compete/RoomModel.h"

#include "KQTyping/TypeText.h"
#include "KQTyping/UnicodeText.h"

namespace features::compete {

// `socketURL` reads the members because the parameters were moved from; they must stay declared
// before `client_`.
RoomModel::RoomModel(QString code, QString password, const QString &name, QString pid,
                     std::optional<QString> token, bool projector, const kqcompete::RoomAPI &api,
                     std::shared_ptr<kqcompete::RoomClient::Scheduler> scheduler,
                     kqcompete::RoomClient::Clock clock, QObject *parent)
    : QObject(parent), code_(std::move(code)), password_(std::move(password)), pid_(std::move(pid)),
      pidUtf8_(pid_.toStdString()), projector_(projector),
      client_(new kqcompete::RoomClient(api.socketURL(code_, pid_, name, password_, projector),
                                        std::move(token), std::move(scheduler), std::move(clock),
                                        this)) {
    // The client is a child: its signals end with the model.
    connect(client_, &kqcompete::RoomClient::onState, this, &RoomModel::apply);
    connect(client_, &kqcompete::RoomClient::onClose, this, &RoomModel::setError);
    // Connects last, so that no early state or close is missed.
    client_->connect();
}

// The pointer goes into `in.players`: one into `state_` must not be kept across `setState`.
const RoomModel::RoomState::Player *RoomModel::me(const RoomState &in) const {
    for (const RoomState::Player &p : in.players)
        if (p.pid == pidUtf8_)
            return &p;
    return nullptr;
}

void RoomModel::apply(const RoomState &state) {
    const std::int64_t chunk = state.phase == RoomState::Phase::run ? state.i : -1;
    if (chunk != seg_) {
        seg_ = chunk;
        const RoomState::Player *mine = me(state);
        setPos(mine ? int(mine->pos) : 0);
        setBad({});
        setWrongNow(false);
    }
    setState(state);
}

// Needs `state_` and its text, which `key` checks first.
const std::vector<std::string> &RoomModel::chunkKeys() {
    const std::string &text = *state_->text;
    // `cached_` tells a split empty text from nothing split yet.
    if (!cached_ || cachedText_ != text) {
        keys_.clear();
        for (const std::string &ch : kqtyping::unicode::graphemes(text))
            keys_.push_back(kqtyping::TypeText::norm(ch));
        cachedText_ = text;
        cached_ = true;
    }
    return keys_;
}

bool RoomModel::key(const QString &ch) {
    if (!state_ || state_->phase != RoomState::Phase::run || !state_->text)
        return false;
    const RoomState::Player *mine = me();
    if (!mine || !mine->playing)
        return false;
    const std::vector<std::string> &keys = chunkKeys();
    // After the last character of a five-character chunk `pos_` is 5, and keys are ignored until
    // the next chunk.
    if (pos_ < 0 || std::size_t(pos_) >= keys.size())
        return false;
    if (pos_ == 0 && ch == QLatin1String(" "))
        return false; // a leading space is swallowed
    client_->key(ch);
    if (kqtyping::TypeText::norm(ch.toStdString()) != keys[std::size_t(pos_)]) {
        // A wrong key at 3 gives bad {3} and stays at 3; the right one then moves to 4, but 3
        // stays marked until the chunk changes.
        std::set<int> bad = bad_;
        bad.insert(pos_);
        setBad(std::move(bad));
        setWrongNow(true);
        return false;
    }
    setPos(pos_ + 1);
    setWrongNow(false);
    return true;
}

void RoomModel::setState(const RoomState &state) {
    if (state_ && *state_ == state)
        return;
    state_ = state;
    emit stateChanged();
}

// With no error yet, even an empty text counts as a change.
void RoomModel::setError(const QString &text) {
    if (error_ == text)
        return;
    error_ = text;
    emit errorChanged();
}

void RoomModel::setPos(int pos) {
    if (pos_ == pos)
        return;
    pos_ = pos;
    emit posChanged();
}

void RoomModel::setBad(std::set<int> bad) {
    if (bad_ == bad)
        return;
    bad_ = std::move(bad);
    emit badChanged();
}

void RoomModel::setWrongNow(bool wrong) {
    if (wrongNow_ == wrong)
        return;
    wrongNow_ = wrong;
    emit wrongNowChanged();
}

} // namespace features::compete
