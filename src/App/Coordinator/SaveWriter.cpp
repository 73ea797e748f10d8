#include "App/Coordinator/SaveWriter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>

#include <unistd.h>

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

apptypes::AttemptRecord turnFromJson(const nlohmann::json &j) {
    apptypes::AttemptRecord t;
    t.itemRef = j.at("itemRef").get<std::string>();
    t.step = j.at("step").get<std::string>();
    t.atMs = j.at("atMs").get<double>();
    t.hint = j.at("hint").get<std::int64_t>();
    t.errs = j.at("errs").get<std::int64_t>();
    t.skipped = j.at("skipped").get<bool>();
    t.typingMs = j.at("typingMs").get<double>();
    t.configVersion = j.at("configVersion").get<std::string>();
    t.device = j.at("device").get<std::string>();
    if (const auto &g = j.at("grade"); !g.is_null())
        t.grade = g.get<std::string>();
    if (const auto &r = j.at("selfRate"); !r.is_null())
        t.selfRate = r.get<std::int64_t>();
    return t;
}

// The start of the names of a store's side files: one store's are told from another's by a
// digest of its path.
QString sidePrefix(const std::string &storePath) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(storePath), QCryptographicHash::Sha1);
    return QStringLiteral("unsaved-") + QString::fromLatin1(digest.toHex().left(16)) +
           QLatin1Char('-');
}

} // namespace

void SaveWriter::Batch::take(Batch &&newer) {
    patch.merge(std::move(newer.patch));
    turns.insert(turns.end(), std::make_move_iterator(newer.turns.begin()),
                 std::make_move_iterator(newer.turns.end()));
    ids.insert(ids.end(), newer.ids.begin(), newer.ids.end());
    files.insert(files.end(), newer.files.begin(), newer.files.end());
}

SaveWriter::SaveWriter(std::unique_ptr<localdb::LocalDB> db,
                       std::optional<localdb::WrittenState> written, Options options)
    : db_(std::move(db)), written_(written ? std::move(*written) : localdb::WrittenState{}),
      replaceAll_(!written), options_(std::move(options)) {
    // Off the key path a commit can wait for the disk: a reported write survives a power cut.
    if (db_) {
        db_->commitDurably();
    } else {
        failing_ = true;
        failureCode_ = options_.startCode;
    }
    thread_ = std::thread([this] { run(); });
}

SaveWriter::SaveWriter(std::unique_ptr<localdb::LocalDB> db, const apptypes::SaveData &written,
                       Options options)
    : SaveWriter(std::move(db), localdb::WrittenState::of(written), std::move(options)) {}

SaveWriter::SaveWriter(std::unique_ptr<localdb::LocalDB> db, const apptypes::SaveData &written)
    : SaveWriter(std::move(db), written, Options{}) {}

SaveWriter::~SaveWriter() {
    close();
}

std::string SaveWriter::close() {
    if (closed_)
        return {};
    closed_ = true;
    flush();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // The writer's thread is gone: what waits is this thread's alone.
    for (Waiter &w : waiters_)
        w.done(false);
    waiters_.clear();
    std::string kept = pending() ? spill() : std::string();
    db_.reset();
    return kept;
}

void SaveWriter::carry(Carried carried) {
    {
        std::lock_guard lock(mutex_);
        waiting_.take(Batch{std::move(carried.patch), std::move(carried.turns),
                            std::move(carried.ids), std::move(carried.files)});
    }
    wake_.notify_one();
}

std::size_t SaveWriter::unsavedTurns() const {
    std::lock_guard lock(mutex_);
    return waiting_.turns.size() + inFlightTurns_;
}

// The waiting batch in a new side file, written whole before it takes the place of the files of
// the batches it carries.
std::string SaveWriter::spill() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    nlohmann::ordered_json turns = nlohmann::ordered_json::array();
    for (const auto &t : waiting_.turns)
        turns.push_back(turnJson(t));
    const nlohmann::ordered_json doc{{"id", id.toStdString()},
                                     {"store", options_.storePath},
                                     {"at", QDateTime::currentMSecsSinceEpoch()},
                                     {"carries", waiting_.ids},
                                     {"patch", waiting_.patch.json()},
                                     {"turns", std::move(turns)}};
    const std::string text =
        doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    const QString name = sidePrefix(options_.storePath) + id + QStringLiteral(".json");
    // A copy in every folder that takes it: the runtime folder has room when the disk is full
    // but is gone after the session, the others last but may share the failing disk. The copies
    // share the id, so that only one is ever written.
    std::string first;
    for (const std::string &folder : options_.sideFolders) {
        const QString dir = QString::fromStdString(folder);
        if (dir.isEmpty() || !foundation::makePrivateFolder(dir))
            continue;
        const QString path = QDir(dir).filePath(name);
        const QString part = path + QStringLiteral(".part");
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !foundation::makePrivate(file) ||
            file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush() ||
            ::fsync(file.handle()) != 0) {
            file.close();
            file.remove();
            continue;
        }
        file.close();
        if (!QFile::rename(part, path)) {
            QFile::remove(part);
            continue;
        }
        qWarning("SaveWriter: %zu turns and the changes the store did not take are kept in "
                 "\"%s\" for the next start",
                 waiting_.turns.size(), path.toLocal8Bit().constData());
        if (first.empty())
            first = path.toStdString();
    }
    if (first.empty()) {
        qWarning("SaveWriter: no folder takes what the store did not; %zu turns are lost",
                 waiting_.turns.size());
        return {};
    }
    removeFiles(waiting_.files); // the new files hold them
    waiting_ = Batch{};
    return first;
}

std::vector<SaveWriter::Carried> SaveWriter::readSideFiles(const std::vector<std::string> &folders,
                                                           const std::string &storePath) {
    struct Read {
        Carried carried;
        std::vector<std::string> carries;
        std::int64_t at = 0;
    };
    std::vector<Read> read;
    const QString prefix = sidePrefix(storePath);
    for (const std::string &folder : folders) {
        QDir dir(QString::fromStdString(folder));
        if (folder.empty() || !dir.exists())
            continue;
        for (const QString &name :
             dir.entryList({prefix + QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(name);
            QFile file(path);
            try {
                if (!file.open(QIODevice::ReadOnly))
                    throw std::runtime_error(file.errorString().toStdString());
                const nlohmann::json j = nlohmann::json::parse(file.readAll().toStdString());
                if (j.at("store").get<std::string>() != storePath)
                    continue;
                Read r;
                r.at = j.at("at").get<std::int64_t>();
                r.carries = j.at("carries").get<std::vector<std::string>>();
                r.carried.ids = r.carries;
                r.carried.ids.push_back(j.at("id").get<std::string>());
                r.carried.files.push_back(path.toStdString());
                r.carried.patch = localdb::SavePatch::fromJson(j.at("patch"));
                for (const auto &t : j.at("turns"))
                    r.carried.turns.push_back(turnFromJson(t));
                read.push_back(std::move(r));
            } catch (const std::exception &e) {
                qWarning("SaveWriter: the side file \"%s\" does not read (%s); it stays there",
                         path.toLocal8Bit().constData(), e.what());
            }
        }
    }
    // Copies of one batch in several folders are one batch, whose files all go once written.
    std::map<std::string, std::size_t> byId;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const auto [at, fresh] = byId.emplace(read[i].carried.ids.back(), i);
        if (fresh)
            continue;
        Carried &kept = read[at->second].carried;
        kept.files.push_back(read[i].carried.files.front());
        read[i].carried.files.clear();
    }
    std::erase_if(read, [](const Read &r) { return r.carried.files.empty(); });
    std::set<std::string> takenIn;
    for (const Read &r : read)
        takenIn.insert(r.carries.begin(), r.carries.end());
    std::vector<Carried> out;
    std::stable_sort(read.begin(), read.end(),
                     [](const Read &a, const Read &b) { return a.at < b.at; });
    for (Read &r : read) {
        if (takenIn.count(r.carried.ids.back())) {
            removeFiles(r.carried.files); // a later file holds it
            continue;
        }
        out.push_back(std::move(r.carried));
    }
    return out;
}

void SaveWriter::removeFiles(const std::vector<std::string> &files) {
    for (const std::string &f : files)
        if (!QFile::remove(QString::fromStdString(f)) && QFile::exists(QString::fromStdString(f)))
            qWarning("SaveWriter: cannot remove the side file \"%s\"", f.c_str());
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
    return *flushFor(std::chrono::milliseconds::max());
}

std::optional<bool> SaveWriter::flushFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!pending() && !inFlight_)
        return !failing_;
    // A write under way may have started before the last change came.
    const std::int64_t need = attempts_ + (inFlight_ ? 2 : 1);
    flushWanted_ = true;
    wake_.notify_one();
    const auto over = [&] { return attempts_ >= need || (!pending() && !inFlight_); };
    if (limit == std::chrono::milliseconds::max())
        done_.wait(lock, over);
    else if (!done_.wait_for(lock, limit, over))
        return std::nullopt;
    return !failing_ && !pending();
}

void SaveWriter::whenWritten(std::function<void(bool written)> done) {
    std::unique_lock lock(mutex_);
    if ((!pending() && !inFlight_) || stop_) {
        const bool written = !failing_ && !pending();
        lock.unlock();
        done(written);
        return;
    }
    waiters_.push_back({attempts_ + (inFlight_ ? 2 : 1), std::move(done)});
    flushWanted_ = true;
    wake_.notify_one();
}

// Tells the waiters whose wait is over; under the lock, which it lets go meanwhile.
void SaveWriter::tell(std::unique_lock<std::mutex> &lock) {
    std::vector<Waiter> over;
    const bool idle = !pending() && !inFlight_;
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (attempts_ >= it->need || idle) {
            over.push_back(std::move(*it));
            it = waiters_.erase(it);
        } else {
            ++it;
        }
    }
    if (over.empty())
        return;
    const bool written = !failing_ && !pending();
    lock.unlock();
    for (Waiter &w : over)
        w.done(written);
    lock.lock();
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
        // A failing disk was tried for the last time by the closing flush.
        if (stop_ && (failing_ || !pending()))
            return;
        const bool reopening = !pending() && !db_;
        if (!pending() && !reopening) {
            tell(lock);
            continue;
        }
        Batch batch = std::move(waiting_);
        waiting_ = Batch{};
        flushWanted_ = false;
        inFlight_ = true;
        inFlightTurns_ = batch.turns.size();
        lock.unlock();
        int code = 0;
        const bool ok = write(batch, code);
        lock.lock();
        failureCode_ = ok ? 0 : code;
        inFlight_ = false;
        inFlightTurns_ = 0;
        if (!reopening)
            ++attempts_;
        const bool changed = failing_ == ok;
        failing_ = !ok;
        if (!ok) {
            batch.take(std::move(waiting_)); // what came meanwhile is newer
            waiting_ = std::move(batch);
        }
        if (changed && options_.failingChanged) {
            lock.unlock();
            options_.failingChanged(!ok);
            lock.lock();
        }
        done_.notify_all();
        tell(lock);
        if (stop_)
            return;
    }
}

// The store, opened again when the writer has none.
bool SaveWriter::open(int &code) {
    if (db_)
        return true;
    code = options_.startCode;
    if (!options_.reopen)
        return false;
    db_ = options_.reopen(code);
    if (!db_)
        return false;
    db_->commitDurably();
    qWarning("SaveWriter: the store can be written again");
    return true;
}

bool SaveWriter::write(Batch &batch, int &code) {
    if (!open(code))
        return false;
    if (batch.turns.empty() && batch.patch.empty() && batch.ids.empty())
        return true;
    if (db_->writeOver(replaceAll_ ? nullptr : &written_, batch.patch, batch.turns, batch.ids)) {
        written_.lay(batch.patch);
        removeFiles(batch.files);
        batch = Batch{};
        replaceAll_ = false;
        return true;
    }
    code = db_->lastCode();
    if (!db_->refused())
        return false; // the disk or a lock: all of it again later
    std::vector<std::string> ids = std::move(batch.ids), files = std::move(batch.files);
    batch.ids.clear();
    batch.files.clear();
    const bool ok = writeApart(batch) &&
                    (ids.empty() || db_->writeOver(&written_, localdb::SavePatch{}, {}, ids));
    if (ok) {
        removeFiles(files);
    } else {
        code = db_->lastCode();
        batch.ids = std::move(ids);
        batch.files = std::move(files);
    }
    return ok;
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
