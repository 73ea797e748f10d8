#include "App/Coordinator/SaveWriter.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/JsonRead.h"
#include "Foundation/PrivateFiles.h"
#include "Learner/LocalDB/LocalDB.h"

namespace app {

namespace {

// A number as JSON; one that is not finite as the text the reader takes back.
nlohmann::ordered_json number(double v) {
    if (std::isfinite(v))
        return v;
    return std::isnan(v) ? "NaN" : v > 0 ? "Infinity" : "-Infinity";
}

double numberFromJson(const nlohmann::json &j) {
    if (j.is_number())
        return j.get<double>();
    const std::string &text = j.get_ref<const std::string &>();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity" || text == "-Infinity")
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    throw std::invalid_argument("not a number: " + text);
}

nlohmann::ordered_json turnJson(const apptypes::AttemptRecord &t) {
    nlohmann::ordered_json j{{"itemRef", t.itemRef},
                             {"step", t.step},
                             {"atMs", number(t.atMs)},
                             {"hint", t.hint},
                             {"errs", t.errs},
                             {"skipped", t.skipped},
                             {"typingMs", number(t.typingMs)},
                             {"configVersion", t.configVersion},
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
    t.atMs = numberFromJson(j.at("atMs"));
    t.hint = j.at("hint").get<std::int64_t>();
    t.errs = j.at("errs").get<std::int64_t>();
    t.skipped = j.at("skipped").get<bool>();
    t.typingMs = numberFromJson(j.at("typingMs"));
    t.configVersion = j.at("configVersion").get<std::string>();
    t.device = j.at("device").get<std::string>();
    if (const auto &g = j.at("grade"); !g.is_null())
        t.grade = g.get<std::string>();
    if (const auto &r = j.at("selfRate"); !r.is_null())
        t.selfRate = r.get<std::int64_t>();
    return t;
}

std::string line(const nlohmann::ordered_json &j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// One line of a side file; throws when it does not read. Nothing the writer writes is nested
// this deep.
constexpr std::size_t kSideDepth = 32;
nlohmann::json readLine(std::string_view text) {
    nlohmann::json j = foundation::json::parse(text, kSideDepth);
    if (!j.is_object())
        throw std::invalid_argument("not an object");
    return j;
}

// One store's files are told from another's by a digest of its path.
QString storeDigest(const std::string &storePath) {
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(storePath), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex().left(16));
}

// The start of the names of a store's side files.
QString sidePrefix(const std::string &storePath) {
    return QStringLiteral("unsaved-") + storeDigest(storePath) + QLatin1Char('-');
}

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

} // namespace

void SaveWriter::Batch::take(Batch &&newer) {
    patch.merge(std::move(newer.patch));
    turns.insert(turns.end(), std::make_move_iterator(newer.turns.begin()),
                 std::make_move_iterator(newer.turns.end()));
    ids.insert(ids.end(), newer.ids.begin(), newer.ids.end());
    files.insert(files.end(), newer.files.begin(), newer.files.end());
    aside.insert(aside.end(), newer.aside.begin(), newer.aside.end());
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
                            std::move(carried.ids), std::move(carried.files),
                            std::move(carried.aside)});
    }
    wake_.notify_one();
}

std::size_t SaveWriter::unsavedTurns() const {
    std::lock_guard lock(mutex_);
    return waiting_.turns.size() + inFlightTurns_;
}

QString SaveWriter::roomPath() const {
    return QDir(QString::fromStdString(options_.roomFolder))
        .filePath(QStringLiteral("room-") + storeDigest(options_.storePath));
}

// Keeps the room of `Options::roomFolder`: a file of `roomBytes` written out, so that writing
// over it later needs no new block of the disk.
void SaveWriter::keepRoom() {
    if (roomKept_ || options_.roomFolder.empty() ||
        !foundation::makePrivateFolder(QString::fromStdString(options_.roomFolder)))
        return;
    const QByteArray path = QFile::encodeName(roomPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && std::size_t(st.st_size) < options_.roomBytes) {
        const std::string blank(std::size_t(64) << 10, ' ');
        for (std::size_t done = 0; ok && done < options_.roomBytes;) {
            const ssize_t n = ::pwrite(
                fd, blank.data(), std::min(blank.size(), options_.roomBytes - done), off_t(done));
            ok = n > 0;
            done += ok ? std::size_t(n) : 0;
        }
        ok = ok && ::fsync(fd) == 0;
    }
    ::close(fd);
    if (!ok) {
        ::unlink(path.constData()); // tried again once a write succeeds
        return;
    }
    roomKept_ = true;
}

// Writes `text` over the room in place, never growing it, and gives the room the side file's
// name `path`; false when it does not fit.
bool SaveWriter::intoRoom(const QString &path, const std::string &text) {
    if (!roomKept_ || text.size() > options_.roomBytes)
        return false;
    const QByteArray room = QFile::encodeName(roomPath());
    const int fd = ::open(room.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, off_t(done));
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool ok =
        done == text.size() && ::ftruncate(fd, off_t(text.size())) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(room.constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    roomKept_ = false; // the next start keeps it again
    return true;
}

// The side file of the waiting batch: its header, its `parts` and the first `kept` of its
// `turns` (lines each); the header says how many turns it holds and how many it leaves out.
std::string SaveWriter::sideText(const QString &id, const std::vector<std::string> &parts,
                                 const std::vector<std::string> &turns, std::size_t kept) const {
    nlohmann::ordered_json header{{"id", id.toStdString()},
                                  {"store", options_.storePath},
                                  {"at", QDateTime::currentMSecsSinceEpoch()},
                                  {"carries", waiting_.ids},
                                  {"parts", parts.size()},
                                  {"turns", kept}};
    if (kept < turns.size())
        header["lost"] = turns.size() - kept;
    std::string text = line(header) + '\n';
    for (const std::string &part : parts)
        text += part;
    for (std::size_t i = 0; i < kept; ++i)
        text += turns[i];
    return text;
}

// The waiting batch in a new side file, written whole before it takes the place of the files of
// the batches it carries: a header, the patch part by part, then the turns, a line each. A part
// that would not read back (a number that is not finite) is set aside instead.
std::string SaveWriter::spill() {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::vector<std::string> parts;
    for (localdb::SavePatch &part : localdb::SavePatch(waiting_.patch).split()) {
        std::string text = line(nlohmann::ordered_json{{"part", part.json()}});
        try {
            localdb::SavePatch::fromJson(readLine(text).at("part"));
            parts.push_back(std::move(text) + '\n');
        } catch (const std::exception &e) {
            keepAside("change", part.json(), e.what());
        }
    }
    std::vector<std::string> turns;
    for (const auto &t : waiting_.turns)
        turns.push_back(line(nlohmann::ordered_json{{"turn", turnJson(t)}}) + '\n');
    const std::string text = sideText(id, parts, turns, turns.size());
    const QString name = sidePrefix(options_.storePath) + id + QStringLiteral(".json");
    // A copy in every folder that takes it: the runtime folder has room when the disk is full
    // but is gone after the session, the others last but may share the failing disk, where the
    // room kept for it takes it. The copies share the id, so that only one is ever written.
    std::string first;
    for (const std::string &folder : options_.sideFolders) {
        const QString dir = QString::fromStdString(folder);
        if (dir.isEmpty() || !foundation::makePrivateFolder(dir))
            continue;
        const QString path = QDir(dir).filePath(name);
        const bool room = folder == options_.roomFolder;
        std::size_t kept = waiting_.turns.size();
        if (!(room && intoRoom(path, text)) && !writeNew(path, text)) {
            if (!room || !roomKept_)
                continue;
            // No more room than the room: what fits of the batch, in order, and how many turns
            // it leaves out. A copy elsewhere that outlives it is read instead.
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
            kept = lo;
            const std::int64_t lost = std::int64_t(turns.size() - kept);
            if (!intoRoom(path, sideText(id, parts, turns, kept)))
                continue;
            qWarning("SaveWriter: the room for the side file takes %zu of %zu turns; %lld are "
                     "lost unless another copy outlives this session",
                     kept, waiting_.turns.size(), static_cast<long long>(lost));
        }
        qWarning("SaveWriter: %zu turns and the changes the store did not take are kept in "
                 "\"%s\" for the next start",
                 kept, path.toLocal8Bit().constData());
        if (first.empty())
            first = path.toStdString();
    }
    if (first.empty()) {
        qWarning("SaveWriter: no folder takes what the store did not; %zu turns are lost",
                 waiting_.turns.size());
        return {};
    }
    removeFiles(waiting_.files); // the new files hold them
    moveAside(waiting_.aside);
    waiting_ = Batch{};
    return first;
}

namespace {

// One side file as read.
struct SideFile {
    std::string path;
    bool header = false; // its first line read
    std::string store;
    std::int64_t at = 0;
    std::vector<std::string> carries;
    std::size_t partsWritten = 0, turnsWritten = 0; // as the header says
    std::size_t leftOut = 0; // turns its writer had no room for, as the header says
    std::size_t parts = 0;   // parts read
    localdb::SavePatch patch;
    std::vector<apptypes::AttemptRecord> turns;
    std::size_t badLines = 0;
    bool unusable = false; // nothing of it may be used

    std::size_t lostTurns() const {
        if (!header)
            return badLines;
        return turnsWritten > turns.size() ? turnsWritten - turns.size() : 0;
    }
    bool complete() const {
        return header && !unusable && !badLines && parts == partsWritten &&
               turns.size() == turnsWritten;
    }
    std::size_t read() const { return unusable ? 0 : parts + turns.size(); }
};

// The bytes of a regular file up to `cap`, `whole`; of a larger one only its start (for its
// header), not `whole`; none (and why) for anything else. `gone`: there is no such file.
std::optional<std::string> readRegular(const QString &path, qint64 cap,
                                       const std::atomic<bool> *stop, std::string &why, bool &gone,
                                       bool &whole) {
    constexpr qint64 kStart = 64 << 10;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        gone = errno == ENOENT;
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> out;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else {
        if (st.st_size > cap) {
            why = "larger than " + std::to_string(cap) + " bytes";
            cap = kStart;
        }
        whole = why.empty();
        std::string bytes;
        std::size_t at = 0;
        for (;;) {
            if (stop && *stop) {
                why = "stopped";
                break;
            }
            bytes.resize(at + (std::size_t(1) << 20));
            const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = std::strerror(errno);
                break;
            }
            at += std::size_t(n);
            if (n == 0) {
                bytes.resize(at);
                out = std::move(bytes);
                break;
            }
            if (qint64(at) >= cap) {
                whole = whole && qint64(at) == cap && st.st_size == cap; // else it grew meanwhile
                bytes.resize(std::size_t(cap));
                out = std::move(bytes);
                break;
            }
        }
    }
    ::close(fd);
    return out;
}

void readLines(SideFile &f, std::string_view text, const std::string &storePath,
               const std::atomic<bool> *stop) {
    bool first = true;
    while (!text.empty()) {
        if (stop && *stop)
            return;
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view one = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const bool wasFirst = std::exchange(first, false);
        try {
            const nlohmann::json j = readLine(one);
            if (const auto t = j.find("turn"); t != j.end()) {
                f.turns.push_back(turnFromJson(*t));
            } else if (const auto p = j.find("part"); p != j.end()) {
                f.patch.merge(localdb::SavePatch::fromJson(*p));
                ++f.parts;
            } else if (wasFirst && j.contains("patch")) {
                // An older writer's file: the whole batch in one object.
                f.store = j.at("store").get<std::string>();
                f.at = j.at("at").get<std::int64_t>();
                f.carries = j.at("carries").get<std::vector<std::string>>();
                f.header = true;
                f.partsWritten = 1;
                f.patch = localdb::SavePatch::fromJson(j.at("patch"));
                f.parts = 1;
                for (const auto &t : j.at("turns")) {
                    ++f.turnsWritten;
                    try {
                        f.turns.push_back(turnFromJson(t));
                    } catch (const std::exception &) {
                    }
                }
            } else if (wasFirst) {
                f.store = j.at("store").get<std::string>();
                f.at = j.at("at").get<std::int64_t>();
                f.carries = j.at("carries").get<std::vector<std::string>>();
                f.partsWritten = j.at("parts").get<std::size_t>();
                f.turnsWritten = j.at("turns").get<std::size_t>();
                f.leftOut = j.value("lost", std::size_t(0));
                f.header = true;
            } else {
                ++f.badLines;
            }
        } catch (const std::exception &) {
            ++f.badLines;
        }
    }
    if (f.header && f.store != storePath) {
        qWarning("SaveWriter: the side file \"%s\" belongs to the store \"%s\"", f.path.c_str(),
                 f.store.c_str());
        f.unusable = true;
    }
}

std::string folderOf(const std::string &path) {
    return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

} // namespace

SideFiles SaveWriter::readSideFiles(const std::vector<std::string> &folders,
                                    const std::string &storePath,
                                    const std::function<bool(const std::string &)> &applied,
                                    const std::atomic<bool> *stop) {
    // The copies of each batch, by its id (the end of the file's name).
    std::map<std::string, std::vector<SideFile>> byId;
    const QString prefix = sidePrefix(storePath);
    const QString suffix = QStringLiteral(".json");
    for (const std::string &folder : folders) {
        QDir dir(QString::fromStdString(folder));
        if (folder.empty() || !dir.exists())
            continue;
        for (const QString &name : dir.entryList({prefix + QLatin1Char('*') + suffix},
                                                 QDir::Files | QDir::System, QDir::Name)) {
            if (stop && *stop)
                return {};
            SideFile f;
            f.path = dir.filePath(name).toStdString();
            std::string why;
            bool gone = false, whole = false;
            const auto bytes =
                readRegular(QString::fromStdString(f.path), kSideFileCap, stop, why, gone, whole);
            if (bytes && whole) {
                readLines(f, *bytes, storePath, stop);
            } else if (bytes) {
                // Only what its header says of it is read.
                readLines(f, std::string_view(*bytes).substr(0, bytes->find('\n')), storePath,
                          stop);
                qWarning("SaveWriter: the side file \"%s\" is not read (%s)", f.path.c_str(),
                         why.empty() ? "it grows" : why.c_str());
                f.unusable = true;
            } else if (gone) {
                continue; // gone meanwhile
            } else {
                qWarning("SaveWriter: the side file \"%s\" is not read (%s)", f.path.c_str(),
                         why.c_str());
                f.unusable = true;
            }
            const QString id = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
            byId[id.toStdString()].push_back(std::move(f));
        }
    }
    if (stop && *stop)
        return {};

    std::set<std::string> takenIn;
    for (const auto &[id, copies] : byId)
        for (const SideFile &f : copies)
            if (!f.unusable)
                takenIn.insert(f.carries.begin(), f.carries.end());
    struct Found {
        std::int64_t at;
        SideBatch batch;
    };
    std::vector<Found> found;
    SideFiles out;
    for (auto &[id, copies] : byId) {
        std::vector<std::string> paths;
        for (const SideFile &f : copies)
            paths.push_back(f.path);
        if (takenIn.count(id) || (applied && applied(id))) {
            removeFiles(paths); // the store or a later file holds it
            continue;
        }
        // The copy that read best stands for the batch; the others hold nothing more.
        SideFile &best = *std::max_element(copies.begin(), copies.end(), [](auto &a, auto &b) {
            return std::pair(a.complete(), a.read()) < std::pair(b.complete(), b.read());
        });
        if (best.leftOut) {
            out.lost = true;
            out.lostTurns += best.leftOut;
        }
        if (!best.complete()) {
            out.lost = true;
            out.lostTurns += best.unusable ? best.turnsWritten : best.lostTurns();
            if (out.keptIn.empty())
                out.keptIn = folderOf(best.path);
            qWarning("SaveWriter: the side batch %s does not read whole; %zu turns of it are lost "
                     "and its files are kept aside",
                     id.c_str(), best.unusable ? best.turnsWritten : best.lostTurns());
        }
        if (best.read() == 0 && !best.complete()) {
            moveAside(paths); // nothing to carry
            continue;
        }
        SideBatch batch;
        batch.ids = best.carries;
        batch.ids.push_back(id);
        (best.complete() ? batch.files : batch.aside) = std::move(paths);
        batch.patch = std::move(best.patch);
        batch.turns = std::move(best.turns);
        found.push_back({best.at, std::move(batch)});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.at < b.at; });
    for (Found &f : found)
        out.batches.push_back(std::move(f.batch));
    return out;
}

void SaveWriter::moveAside(const std::vector<std::string> &files) {
    for (const std::string &f : files) {
        std::string to = f + kAsideSuffix;
        struct stat st {};
        for (int n = 2; ::lstat(to.c_str(), &st) == 0; ++n)
            to = f + "." + std::to_string(n) + kAsideSuffix;
        if (::rename(f.c_str(), to.c_str()) == 0)
            qWarning("SaveWriter: the side file \"%s\" is kept as \"%s\"", f.c_str(), to.c_str());
        else if (errno != ENOENT)
            qWarning("SaveWriter: cannot move the side file \"%s\" aside (%s)", f.c_str(),
                     std::strerror(errno));
    }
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
        moveAside(batch.aside);
        batch = Batch{};
        replaceAll_ = false;
        keepRoom(); // the disk has room now
        return true;
    }
    code = db_->lastCode();
    if (!db_->refused())
        return false; // the disk or a lock: all of it again later
    std::vector<std::string> ids = std::move(batch.ids), files = std::move(batch.files),
                             aside = std::move(batch.aside);
    batch.ids.clear();
    batch.files.clear();
    batch.aside.clear();
    const bool ok = writeApart(batch) &&
                    (ids.empty() || db_->writeOver(&written_, localdb::SavePatch{}, {}, ids));
    if (ok) {
        removeFiles(files);
        moveAside(aside);
    } else {
        code = db_->lastCode();
        batch.ids = std::move(ids);
        batch.files = std::move(files);
        batch.aside = std::move(aside);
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
