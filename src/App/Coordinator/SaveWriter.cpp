#include "App/Coordinator/SaveWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "App/Coordinator/SideFileFormat.h"
#include "App/Coordinator/SideRoom.h"
#include "Foundation/PrivateFiles.h"
#include "Learner/LocalDB/LocalDB.h"

namespace app {

namespace {

// Writes `text` whole into a new file at `path` (through a part file renamed at the end).
bool writeNew(const QString &path, const std::string &text) {
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !foundation::makePrivate(file) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush() ||
        ::fsync(file.handle()) != 0) {
        file.close();
        file.remove();
        return false;
    }
    file.close();
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool inFolder(const std::string &path, const std::string &folder) {
    return !folder.empty() && QFileInfo(QString::fromStdString(path)).absolutePath() ==
                                  QFileInfo(QString::fromStdString(folder)).absoluteFilePath();
}

} // namespace

void SaveWriter::Batch::take(Batch &&newer) {
    patch.merge(std::move(newer.patch));
    turns.insert(turns.end(), std::make_move_iterator(newer.turns.begin()),
                 std::make_move_iterator(newer.turns.end()));
    ids.insert(ids.end(), newer.ids.begin(), newer.ids.end());
    files.insert(files.end(), newer.files.begin(), newer.files.end());
    aside.insert(aside.end(), newer.aside.begin(), newer.aside.end());
    notes.insert(notes.end(), newer.notes.begin(), newer.notes.end());
    held.insert(held.end(), std::make_move_iterator(newer.held.begin()),
                std::make_move_iterator(newer.held.end()));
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
    Held held{carried.turns.size(), carried.files, carried.notes};
    held.files.insert(held.files.end(), carried.aside.begin(), carried.aside.end());
    {
        std::lock_guard lock(mutex_);
        Batch batch{std::move(carried.patch), std::move(carried.turns), std::move(carried.ids),
                    std::move(carried.files), std::move(carried.aside), std::move(carried.notes),
                    {std::move(held)}};
        waiting_.take(std::move(batch));
    }
    wake_.notify_one();
}

std::size_t SaveWriter::unsavedTurns() const {
    std::lock_guard lock(mutex_);
    return waiting_.turns.size() + inFlightTurns_;
}

QString SaveWriter::roomPath() const {
    return QDir(QString::fromStdString(options_.roomFolder))
        .filePath(sidefile::roomName(options_.storePath));
}

// Keeps the room of `Options::roomFolder` (SideRoom.h). A room that holds a batch is left to the
// reader; once that batch is written its file goes and the room is kept again.
void SaveWriter::keepRoom() {
    if (roomKept_ || options_.roomFolder.empty() ||
        !foundation::makePrivateFolder(QString::fromStdString(options_.roomFolder)))
        return;
    roomKept_ =
        sideroom::keep(roomPath(), options_.roomBytes, options_.storePath) == sideroom::Kept::kept;
}

// Writes `text` over the room in place, keeping its size, and gives it the side file's name
// `path`: where the text now is, empty when it does not fit.
std::string SaveWriter::intoRoom(const QString &path, const std::string &text) {
    if (!roomKept_ || text.size() > options_.roomBytes)
        return {};
    std::string written = sideroom::writeOver(roomPath(), path, text, false);
    if (!written.empty())
        roomKept_ = false; // the next start keeps it again
    return written;
}

// The side file of the waiting batch: its header, its `parts` and the first `kept` of its
// `turns` (lines each).
std::string SaveWriter::sideText(const std::string &id, const std::vector<std::string> &parts,
                                 const std::vector<std::string> &turns, std::size_t kept) const {
    sidefile::Header header;
    header.id = id;
    header.store = options_.storePath;
    header.at = QDateTime::currentMSecsSinceEpoch();
    header.carries = waiting_.ids;
    return sidefile::text(std::move(header), parts, turns, kept);
}

// The waiting batch as a side file in `folder`: a new file, or written over the room or over a
// carried file of that folder in place (a full disk takes those). The room, where nothing else
// takes it, keeps what fits of it, and says how many turns it leaves out. The file's path; empty
// when the folder took nothing. `text` is the whole batch as a side file.
std::string SaveWriter::intoFolder(const std::string &folder, const std::string &id,
                                   const std::vector<std::string> &parts,
                                   const std::vector<std::string> &turns, const std::string &text) {
    const QString dir = QString::fromStdString(folder);
    if (dir.isEmpty() || !foundation::makePrivateFolder(dir))
        return {};
    const QString path = QDir(dir).filePath(sidefile::fileName(options_.storePath, id));
    const bool room = folder == options_.roomFolder;
    if (room)
        if (std::string written = intoRoom(path, text); !written.empty())
            return written;
    if (writeNew(path, text))
        return path.toStdString();
    // A file of a batch this one carries, of that folder, with blanks enough after its text (a
    // room the batch was written over at an earlier end): this batch goes into those blanks,
    // with only the turns that text does not hold, and the text stays whole until it is there.
    const auto after = [&](std::string_view before) -> std::string {
        const sidefile::Read old = sidefile::read(before, options_.storePath);
        if (!old.header || old.otherStore)
            return {};
        std::set<std::string> held;
        for (const apptypes::AttemptRecord &t : old.turns)
            held.insert(sidefile::turnLine(t));
        std::vector<std::string> rest;
        for (const std::string &line : turns)
            if (!held.count(line))
                rest.push_back(line);
        return sideText(id, parts, rest, rest.size());
    };
    for (const std::string &file : waiting_.files)
        if (inFolder(file, folder))
            if (std::string written =
                    sideroom::writeAfter(QString::fromStdString(file), path, after);
                !written.empty())
                return written;
    if (!room || !roomKept_)
        return {};
    // No more room than the room: what fits of the batch, in order, and how many turns it
    // leaves out. A copy elsewhere that outlives it is read instead.
    const auto fits = [&](std::size_t n) {
        return sideText(id, parts, turns, n).size() <= options_.roomBytes;
    };
    std::size_t lo = 0, hi = turns.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string written = intoRoom(path, sideText(id, parts, turns, lo));
    if (!written.empty())
        qWarning("SaveWriter: the room for the side file takes %zu of %zu turns; %zu are lost "
                 "unless another copy outlives this session",
                 lo, turns.size(), turns.size() - lo);
    return written;
}

// Leaves the empty file that tells the next start that `turns` turns of the batch `id` are kept
// only where the session's end removes them, in the first folder that outlives it and takes it
// (an empty file needs no room on the disk).
void SaveWriter::leaveNote(const std::string &id, std::size_t turns) {
    for (const std::string &folder : lastingFolders(options_.sideFolders, options_.sessionFolder)) {
        const QString dir = QString::fromStdString(folder);
        if (!foundation::makePrivateFolder(dir))
            continue;
        const QByteArray note = QFile::encodeName(
            QDir(dir).filePath(sidefile::noteName(options_.storePath, id, turns)));
        const int fd =
            ::open(note.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        ::close(fd);
        qWarning("SaveWriter: %zu turns are kept only where the session's end removes them; "
                 "\"%s\" tells the next start",
                 turns, note.constData());
        return;
    }
}

// The waiting batch in a new side file, written whole before it takes the place of the files of
// the batches it carries: a header, the patch part by part, then the turns, a line each. A part
// that would not read back (a number that is not finite) is set aside instead.
std::string SaveWriter::spill() {
    const std::string id = sidefile::newId();
    std::vector<std::string> parts;
    for (localdb::SavePatch &part : localdb::SavePatch(waiting_.patch).split()) {
        std::string text = sidefile::partLine(part);
        const sidefile::Read back = sidefile::read(text, options_.storePath);
        if (back.parts == 1 && !back.badLines) {
            parts.push_back(std::move(text));
        } else {
            keepAside("change", part.json(), "it does not read back");
        }
    }
    std::vector<std::string> turns;
    for (const auto &t : waiting_.turns)
        turns.push_back(sidefile::turnLine(t));
    // A copy in every folder that takes it: the runtime folder has room when the disk is full
    // but is gone after the session, the others last but may share the failing disk, where the
    // room kept for it (or a carried file as large) takes it. The copies share the id, so that
    // only one is ever written.
    const std::string text = sideText(id, parts, turns, turns.size());
    std::string first;
    std::vector<std::string> written;
    bool lasting = false;
    for (const std::string &folder : options_.sideFolders) {
        const std::string path = intoFolder(folder, id, parts, turns, text);
        if (path.empty())
            continue;
        qWarning("SaveWriter: %zu turns and the changes the store did not take are kept in "
                 "\"%s\" for the next start",
                 waiting_.turns.size(), path.c_str());
        written.push_back(path);
        lasting = lasting || folder != options_.sessionFolder;
        if (first.empty())
            first = path;
    }
    // The files of the carried batches the new ones stand for: all of them once a folder that
    // outlives the session holds the new batch, else only those the session's end removes
    // anyway; the others are read again at the next start.
    std::vector<std::string> gone;
    for (const std::string &f : waiting_.files)
        if (!first.empty() && (lasting || inFolder(f, options_.sessionFolder)) &&
            std::find(written.begin(), written.end(), f) == written.end())
            gone.push_back(f);
    removeSideFiles(gone);
    if (lasting) {
        moveSideFilesAside(waiting_.aside);
        removeSideFiles(waiting_.notes);
    } else {
        // Turns no file that outlives the session holds: a note tells the next start. A carried
        // batch stays where a file of it outlives the session (or where nothing was written: then
        // its files and notes stay as they were).
        std::size_t kept = 0;
        for (const Held &h : waiting_.held) {
            const bool stays =
                first.empty() || std::any_of(h.files.begin(), h.files.end(), [&](const auto &f) {
                    return !inFolder(f, options_.sessionFolder);
                });
            if (stays)
                kept += h.turns;
            else
                removeSideFiles(h.notes); // the new note counts them
        }
        const std::size_t unkept = waiting_.turns.size() - std::min(kept, waiting_.turns.size());
        if (unkept)
            leaveNote(id, unkept);
        if (first.empty())
            qWarning("SaveWriter: no folder takes what the store did not; %zu turns are lost",
                     waiting_.turns.size());
    }
    if (first.empty())
        return {};
    waiting_ = Batch{};
    return first;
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
    // Named, so that a profile or `top -H` tells the store's writes from the rest.
    pthread_setname_np(pthread_self(), kThreadName);
    keepRoom();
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
        // The disk has room again: the room is kept once those waiting for the write were told.
        if (ok && !roomKept_) {
            lock.unlock();
            keepRoom();
            lock.lock();
        }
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
    if (!batch.ids.empty())
        dropHeld(batch);
    if (db_->writeOver(replaceAll_ ? nullptr : &written_, batch.patch, batch.turns, batch.ids)) {
        written_.lay(batch.patch);
        removeSideFiles(batch.files);
        moveSideFilesAside(batch.aside);
        removeSideFiles(batch.notes);
        batch = Batch{};
        replaceAll_ = false;
        return true;
    }
    code = db_->lastCode();
    if (!db_->refused())
        return false; // the disk or a lock: all of it again later
    std::vector<std::string> ids = std::move(batch.ids), files = std::move(batch.files),
                             aside = std::move(batch.aside), notes = std::move(batch.notes);
    std::vector<Held> held = std::move(batch.held);
    batch.ids.clear();
    batch.files.clear();
    batch.aside.clear();
    batch.notes.clear();
    batch.held.clear();
    const bool ok = writeApart(batch) &&
                    (ids.empty() || db_->writeOver(&written_, localdb::SavePatch{}, {}, ids));
    if (ok) {
        removeSideFiles(files);
        moveSideFilesAside(aside);
        removeSideFiles(notes);
    } else {
        code = db_->lastCode();
        batch.ids = std::move(ids);
        batch.files = std::move(files);
        batch.aside = std::move(aside);
        batch.notes = std::move(notes);
        batch.held = std::move(held);
    }
    return ok;
}

// Leaves out of a batch that carries side batches the turns the store holds already (the same
// item, step kind and time: a copy of a batch under another id, a restored file) and those it
// holds twice.
void SaveWriter::dropHeld(Batch &batch) {
    const auto held = db_->holds(batch.turns);
    if (!held)
        qWarning("SaveWriter: the turn log does not read; the carried turns are written as they "
                 "are");
    std::set<std::tuple<std::string, std::string, double>> seen;
    std::vector<apptypes::AttemptRecord> kept;
    kept.reserve(batch.turns.size());
    for (std::size_t i = 0; i < batch.turns.size(); ++i) {
        apptypes::AttemptRecord &t = batch.turns[i];
        if ((held && (*held)[i]) ||
            (std::isfinite(t.atMs) && !seen.emplace(t.itemRef, t.step, t.atMs).second))
            continue;
        kept.push_back(std::move(t));
    }
    if (kept.size() < batch.turns.size())
        qWarning("SaveWriter: %zu carried turns the store holds already are left out",
                 batch.turns.size() - kept.size());
    batch.turns = std::move(kept);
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
        keepAside("turn", sidefile::turnJson(turns[i]));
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

void SaveWriter::keepAside(const char *kind, nlohmann::ordered_json value,
                           const std::string &reason) {
    const std::string why = reason.empty() && db_ ? db_->lastError() : reason;
    nlohmann::ordered_json line{{"kind", kind}, {"value", std::move(value)}};
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (!keptAside_.insert(text).second)
        return; // the same refused again
    qWarning("SaveWriter: a %s the store refuses (%s) is set aside", kind, why.c_str());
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
        {"reason", why}};
    stamped.update(line);
    const std::string out =
        stamped.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    if (file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !file.flush())
        qWarning("SaveWriter: cannot write \"%s\"; what was refused is only in this log: %s",
                 options_.setAsidePath.c_str(), text.c_str());
}

} // namespace app
