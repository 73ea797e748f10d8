#include "App/Coordinator/SaveWriter.h"

#include <QDateTime>
#include <QFile>

#include <chrono>
#include <cmath>

#include "Foundation/PrivateFiles.h"
#include "Learner/LocalDB/LocalDB.h"

namespace app {

namespace {

nlohmann::ordered_json turnJson(const apptypes::AttemptRecord &t) {
    nlohmann::ordered_json j{{"itemRef", t.itemRef},   {"step", t.step},
                             {"atMs", t.atMs},         {"hint", t.hint},
                             {"errs", t.errs},         {"skipped", t.skipped},
                             {"typingMs", t.typingMs}, {"configVersion", t.configVersion},
                             {"device", t.device}};
    j["grade"] = t.grade ? nlohmann::ordered_json(*t.grade) : nlohmann::ordered_json(nullptr);
    j["selfRate"] =
        t.selfRate ? nlohmann::ordered_json(*t.selfRate) : nlohmann::ordered_json(nullptr);
    return j;
}

} // namespace

SaveWriter::SaveWriter(std::unique_ptr<localdb::LocalDB> db,
                       std::optional<localdb::WrittenState> written, Options options)
    : db_(std::move(db)), written_(written ? std::move(*written) : localdb::WrittenState{}),
      replaceAll_(!written), options_(std::move(options)) {
    // Off the key path a commit can wait for the disk: a reported write survives a power cut.
    db_->commitDurably();
    thread_ = std::thread([this] { run(); });
}

SaveWriter::SaveWriter(std::unique_ptr<localdb::LocalDB> db, const apptypes::SaveData &written,
                       Options options)
    : SaveWriter(std::move(db), localdb::WrittenState::of(written), std::move(options)) {}

SaveWriter::SaveWriter(std::unique_ptr<localdb::LocalDB> db, const apptypes::SaveData &written)
    : SaveWriter(std::move(db), written, Options{}) {}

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

int SaveWriter::failureCode() const {
    std::lock_guard lock(mutex_);
    return failureCode_;
}

std::int64_t SaveWriter::setAside() const {
    std::lock_guard lock(mutex_);
    return setAside_;
}

void SaveWriter::run() {
    std::unique_lock lock(mutex_);
    const auto due = [&] { return stop_ || (pending() && (!failing_ || flushWanted_)); };
    while (true) {
        if (failing_)
            wake_.wait_for(lock, std::chrono::milliseconds(options_.retryMs), due); // then retry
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
        const int code = ok ? 0 : db_->lastCode();
        lock.lock();
        failureCode_ = code;
        inFlight_ = false;
        ++attempts_;
        const bool changed = failing_ == ok;
        failing_ = !ok;
        if (!ok) {
            // What came meanwhile is newer than the failed batch.
            batch.patch.merge(std::move(waiting_.patch));
            batch.turns.insert(batch.turns.end(), std::make_move_iterator(waiting_.turns.begin()),
                               std::make_move_iterator(waiting_.turns.end()));
            waiting_ = std::move(batch);
        }
        if (changed && options_.failingChanged) {
            lock.unlock();
            options_.failingChanged(!ok);
            lock.lock();
        }
        done_.notify_all();
        if (stop_)
            return;
    }
}

bool SaveWriter::write(Batch &batch) {
    if (batch.turns.empty() && batch.patch.empty())
        return true;
    if (db_->writeOver(replaceAll_ ? nullptr : &written_, batch.patch, batch.turns)) {
        written_.lay(batch.patch);
        batch = Batch{};
        replaceAll_ = false;
        return true;
    }
    if (!db_->refused())
        return false; // the disk or a lock: all of it again later
    return writeApart(batch);
}

// Something in the batch is refused: each turn and each part alone, so that only what is refused
// is set aside. What a failing disk stops waits in `batch` for the next try.
bool SaveWriter::writeApart(Batch &batch) {
    std::vector<apptypes::AttemptRecord> turns = std::move(batch.turns);
    batch.turns.clear();
    for (std::size_t i = 0; i < turns.size(); ++i) {
        if (db_->writeOver(&written_, localdb::SavePatch{}, {&turns[i], 1}))
            continue;
        if (!db_->refused()) {
            batch.turns.assign(std::make_move_iterator(turns.begin() + std::ptrdiff_t(i)),
                               std::make_move_iterator(turns.end()));
            return false;
        }
        keepAside("turn", turnJson(turns[i]));
    }
    if (batch.patch.empty())
        return true;
    if (replaceAll_) {
        // A first write stands for the whole store and is not taken apart.
        keepAside("state", batch.patch.json());
        batch.patch = localdb::SavePatch{};
        return true;
    }
    std::vector<localdb::SavePatch> parts = std::move(batch.patch).split();
    batch.patch = localdb::SavePatch{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (writePart(parts[i]))
            continue;
        for (std::size_t j = i; j < parts.size(); ++j)
            batch.patch.merge(std::move(parts[j]));
        return false;
    }
    return true;
}

// Writes one part; a refused part is set aside (a history without the rounds that are refused).
// False only when the disk failed.
bool SaveWriter::writePart(localdb::SavePatch &part) {
    if (db_->writeOver(&written_, part)) {
        written_.lay(part);
        return true;
    }
    if (!db_->refused())
        return false;
    if (part.history) {
        auto &history = *part.history;
        const auto bad = std::stable_partition(history.begin(), history.end(), [](const auto &a) {
            return std::isfinite(a.at.sinceReference);
        });
        if (bad != history.end()) {
            for (auto it = bad; it != history.end(); ++it)
                keepAside("round", nlohmann::ordered_json(*it));
            history.erase(bad, history.end());
            return writePart(part);
        }
    }
    keepAside("change", part.json());
    return true;
}

void SaveWriter::keepAside(const char *kind, nlohmann::ordered_json value) {
    nlohmann::ordered_json line{{"kind", kind}, {"value", std::move(value)}};
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (!keptAside_.insert(text).second)
        return; // the same refused again
    qWarning("SaveWriter: a %s the store refuses (%s) is set aside", kind,
             db_->lastError().c_str());
    {
        std::lock_guard lock(mutex_);
        ++setAside_;
    }
    if (options_.setAsidePath.empty())
        return;
    QFile file(QString::fromStdString(options_.setAsidePath));
    if (!file.open(QIODevice::Append) || !foundation::makePrivate(file)) {
        qWarning("SaveWriter: cannot write \"%s\"; what was refused is only in this log: %s",
                 options_.setAsidePath.c_str(), text.c_str());
        return;
    }
    nlohmann::ordered_json stamped{
        {"setAsideAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()},
        {"reason", db_->lastError()}};
    stamped.update(line);
    const std::string out =
        stamped.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !file.flush())
        qWarning("SaveWriter: cannot write \"%s\"; what was refused is only in this log: %s",
                 options_.setAsidePath.c_str(), text.c_str());
}

} // namespace app
