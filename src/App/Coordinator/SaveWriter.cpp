#include "App/Coordinator/SaveWriter.h"

#include <chrono>

#include "Learner/LocalDB/LocalDB.h"

namespace app {

SaveWriter::SaveWriter(std::unique_ptr<localdb::LocalDB> db,
                       std::optional<apptypes::SaveData> written, int retryMs)
    : db_(std::move(db)), written_(written ? std::move(*written) : apptypes::SaveData{}),
      replaceAll_(!written), retryMs_(retryMs) {
    // Off the key path a commit can wait for the disk: a reported write survives a power cut.
    db_->commitDurably();
    thread_ = std::thread([this] { run(); });
}

SaveWriter::~SaveWriter() {
    flush();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SaveWriter::submit(localdb::SavePatch patch) {
    {
        std::lock_guard lock(mutex_);
        waiting_.patch.merge(std::move(patch));
    }
    wake_.notify_one();
}

void SaveWriter::append(apptypes::AttemptRecord turn) {
    {
        std::lock_guard lock(mutex_);
        waiting_.turns.push_back(std::move(turn));
    }
    wake_.notify_one();
}

bool SaveWriter::pending() const {
    return !waiting_.turns.empty() || !waiting_.patch.empty();
}

bool SaveWriter::flush() {
    std::unique_lock lock(mutex_);
    if (!pending() && !inFlight_)
        return !failing_;
    // A write under way may have started before the last change came.
    const std::int64_t need = attempts_ + (inFlight_ ? 2 : 1);
    flushWanted_ = true;
    wake_.notify_one();
    done_.wait(lock, [&] { return attempts_ >= need || (!pending() && !inFlight_); });
    return !failing_ && !pending();
}

bool SaveWriter::failing() const {
    std::lock_guard lock(mutex_);
    return failing_;
}

std::int64_t SaveWriter::attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

void SaveWriter::run() {
    std::unique_lock lock(mutex_);
    const auto due = [&] { return stop_ || (pending() && (!failing_ || flushWanted_)); };
    while (true) {
        if (failing_)
            wake_.wait_for(lock, std::chrono::milliseconds(retryMs_), due); // then try again
        else
            wake_.wait(lock, due);
        if (!pending()) {
            if (stop_)
                return;
            continue;
        }
        Batch batch = std::move(waiting_);
        waiting_ = Batch{};
        flushWanted_ = false;
        inFlight_ = true;
        lock.unlock();
        const bool ok = write(batch);
        lock.lock();
        inFlight_ = false;
        ++attempts_;
        failing_ = !ok;
        if (!ok) {
            // What came meanwhile is newer than the failed batch.
            batch.patch.merge(std::move(waiting_.patch));
            batch.turns.insert(batch.turns.end(), std::make_move_iterator(waiting_.turns.begin()),
                               std::make_move_iterator(waiting_.turns.end()));
            waiting_ = std::move(batch);
        }
        done_.notify_all();
        if (stop_)
            return;
    }
}

bool SaveWriter::write(Batch &batch) {
    for (std::size_t i = 0; i < batch.turns.size(); ++i) {
        if (!db_->append(batch.turns[i])) {
            batch.turns.erase(batch.turns.begin(),
                              batch.turns.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
    }
    batch.turns.clear();
    if (batch.patch.empty())
        return true;
    // Only the parts the patch names are compared and written; then they are laid over the state
    // written, which is never copied.
    if (!db_->write(replaceAll_ ? nullptr : &written_, batch.patch))
        return false;
    std::move(batch.patch).applyTo(written_);
    batch.patch = localdb::SavePatch{};
    replaceAll_ = false;
    return true;
}

} // namespace app
