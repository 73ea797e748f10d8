#include "App/Coordinator/SideFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "App/Coordinator/SideFileFormat.h"
#include "App/Coordinator/SideRoom.h"
#include "Foundation/PrivateFiles.h"

namespace app {

namespace {

constexpr const char *kAsideSuffix = ".unreadable";

// One side file as read.
struct SideFile {
    std::string path;
    sidefile::Read read;
    bool unusable = false; // nothing of it may be used

    bool complete() const { return !unusable && read.complete(); }
    std::size_t usable() const { return unusable ? 0 : read.parts + read.turns.size(); }
    // Turns written there that are lost; none when that cannot be counted.
    std::optional<std::size_t> lostTurns() const {
        if (unusable)
            return read.header ? std::optional(read.header->turns) : std::nullopt;
        return read.lostTurns();
    }
};

// The bytes of a regular file of this user up to `cap`, `whole`; of a larger one only its start
// (for its header), not `whole`; none (and why) for anything else. `gone`: there is no such file.
std::optional<std::string> readRegular(const QString &path, qint64 cap,
                                       const std::function<bool()> &stopped, std::string &why,
                                       bool &gone, bool &whole) {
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
    } else if (!sideroom::ownRegular(st, false)) {
        why = S_ISREG(st.st_mode) ? "another user's" : "not a regular file";
    } else {
        if (st.st_size > cap) {
            why = "larger than " + std::to_string(cap) + " bytes";
            cap = kStart;
        }
        whole = why.empty();
        std::string bytes;
        std::size_t at = 0;
        for (;;) {
            if (stopped && stopped()) {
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

// Reads the file at `path` into `f`; false when there is no such file.
bool readFile(SideFile &f, const QString &path, const std::string &storePath,
              const std::function<bool()> &stopped) {
    f.path = path.toStdString();
    std::string why;
    bool gone = false, whole = false;
    const auto bytes = readRegular(path, sidefile::kCap, stopped, why, gone, whole);
    if (bytes && whole) {
        f.read = sidefile::read(*bytes, storePath, stopped);
        if (f.read.otherStore) {
            qWarning("SaveWriter: the side file \"%s\" belongs to the store \"%s\"", f.path.c_str(),
                     f.read.header->store.c_str());
            f.unusable = true;
        }
        return true;
    }
    if (gone)
        return false;
    if (bytes) // only what its header says of it is read
        f.read = sidefile::read(std::string_view(*bytes).substr(0, bytes->find('\n')), storePath,
                                stopped);
    qWarning("SaveWriter: the side file \"%s\" is not read (%s)", f.path.c_str(),
             why.empty() ? "it grows" : why.c_str());
    f.unusable = true;
    return true;
}

// The room at `path`, when it holds a batch of this store (a writer stopped before naming it).
bool roomHoldsBatch(const QString &path, const std::string &storePath) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool holds = ::fstat(fd, &st) == 0 && sideroom::ownRegular(st, false) &&
                       sideroom::batchIn(fd, storePath);
    ::close(fd);
    return holds;
}

std::string folderOf(const std::string &path) {
    return QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

// The batch id a file's name gives: the id after the prefix, or else all of the name between
// the prefix and the suffix.
std::string idOfName(const QString &name, const QString &prefix, const QString &suffix) {
    const std::string rest =
        name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).toStdString();
    return rest.size() >= 36 && sidefile::isId(std::string_view(rest).substr(0, 36))
               ? rest.substr(0, 36)
               : rest;
}

// A note that a batch reached only a folder gone after its session: its batch and how many of
// its turns no other file holds (none: the name does not say).
struct Note {
    std::string path;
    std::string id;
    std::optional<std::size_t> turns;
};

Note readNote(const QString &folder, const QString &name, const QString &prefix) {
    Note n;
    n.path = QDir(folder).filePath(name).toStdString();
    const QString rest = name.mid(prefix.size(), name.size() - prefix.size() -
                                                     int(std::strlen(sidefile::kNoteSuffix)));
    const int dot = rest.indexOf(QLatin1Char('.'));
    n.id = rest.left(dot).toStdString();
    bool number = false;
    const qulonglong turns = dot < 0 ? 0 : rest.mid(dot + 1).toULongLong(&number);
    if (sidefile::isId(n.id) && number && turns <= sidefile::kMaxTurns)
        n.turns = std::size_t(turns);
    return n;
}

// Keeps a copy of the damaged batch of `copies` in a folder that outlives the session, unless
// one is there already: the folder where it is kept, empty when no such folder takes it.
std::string keepLasting(const std::vector<SideFile> &copies, const SideReading &reading) {
    for (const SideFile &f : copies)
        if (folderOf(f.path) != reading.sessionFolder)
            return folderOf(f.path);
    for (const SideFile &f : copies) {
        std::string why;
        bool gone = false, whole = false;
        const auto bytes = readRegular(QString::fromStdString(f.path), sidefile::kCap,
                                       reading.stopped, why, gone, whole);
        if (!bytes || !whole)
            continue;
        const QString name = QFileInfo(QString::fromStdString(f.path)).fileName() + kAsideSuffix;
        for (const std::string &folder : lastingFolders(reading.folders, reading.sessionFolder)) {
            const QString dir = QString::fromStdString(folder);
            const QString to = QDir(dir).filePath(name);
            if (QFileInfo::exists(to))
                return folder; // kept at an earlier start
            if (!foundation::makePrivateFolder(dir))
                continue;
            QFile out(to);
            if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                foundation::makePrivate(out) &&
                out.write(bytes->data(), qint64(bytes->size())) == qint64(bytes->size()) &&
                out.flush()) {
                qWarning("SaveWriter: a copy of the damaged side file \"%s\" is kept as \"%s\"",
                         f.path.c_str(), to.toLocal8Bit().constData());
                return folder;
            }
            out.close();
            out.remove();
        }
    }
    return {};
}

} // namespace

std::vector<std::string> lastingFolders(const std::vector<std::string> &folders,
                                        const std::string &sessionFolder) {
    std::vector<std::string> out;
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (!it->empty() && *it != sessionFolder)
            out.push_back(*it);
    return out;
}

SideFiles readSideFiles(const SideReading &reading) {
    const auto stopped = [&] { return reading.stopped && reading.stopped(); };
    const std::string &storePath = reading.storePath;
    // The copies of each batch, by its id: the header's, or the name's when no header reads.
    std::map<std::string, std::vector<SideFile>> byId;
    std::vector<Note> notes;
    const QString prefix = sidefile::prefix(storePath);
    const QString suffix = QLatin1String(sidefile::kSuffix);
    const QString noteSuffix = QLatin1String(sidefile::kNoteSuffix);
    for (const std::string &folder : reading.folders) {
        QDir dir(QString::fromStdString(folder));
        if (folder.empty() || !dir.exists())
            continue;
        QStringList paths;
        if (const QString room = dir.filePath(sidefile::roomName(storePath));
            roomHoldsBatch(room, storePath)) {
            qWarning("SaveWriter: the room \"%s\" holds a batch; it is read as a side file",
                     room.toLocal8Bit().constData());
            paths << room;
        }
        // A room an earlier start moved aside (one that had another name) may hold a batch.
        for (const QString &aside :
             sideroom::asideWithBatch(dir.filePath(sidefile::roomName(storePath)), storePath))
            paths << aside;
        for (const QString &name :
             dir.entryList({prefix + QLatin1Char('*') + suffix}, QDir::Files | QDir::System))
            paths << dir.filePath(name);
        for (const QString &path : paths) {
            if (stopped())
                return {};
            SideFile f;
            if (!readFile(f, path, storePath, reading.stopped))
                continue; // gone meanwhile
            const std::string id = f.read.header
                                       ? f.read.header->id
                                       : idOfName(QFileInfo(path).fileName(), prefix, suffix);
            byId[id].push_back(std::move(f));
        }
        for (const QString &name :
             dir.entryList({prefix + QLatin1Char('*') + noteSuffix}, QDir::Files | QDir::System))
            notes.push_back(readNote(dir.path(), name, prefix));
    }
    if (stopped())
        return {};

    std::set<std::string> takenIn;
    for (const auto &[id, copies] : byId)
        for (const SideFile &f : copies)
            if (f.complete()) // an incomplete one may have lost what it took in
                takenIn.insert(f.read.header->carries.begin(), f.read.header->carries.end());
    const auto applied = [&](const std::string &id) {
        return takenIn.count(id) || (reading.applied && reading.applied(id));
    };

    SideFiles out;
    const auto lose = [&](std::optional<std::size_t> turns) {
        out.lost = true;
        if (turns)
            out.lostTurns += *turns;
        else
            out.uncounted = true;
    };
    // Notes about a batch that is there, or that the store or another batch took, go with it;
    // the others tell their turns as lost.
    std::map<std::string, std::vector<std::string>> notesOf;
    for (const Note &n : notes) {
        if (byId.count(n.id)) {
            notesOf[n.id].push_back(n.path);
        } else if (sidefile::isId(n.id) && applied(n.id)) {
            removeSideFiles({n.path});
        } else {
            qWarning("SaveWriter: the batch %s reached no folder that outlives its session; %s "
                     "turns of it are lost",
                     n.id.c_str(), n.turns ? std::to_string(*n.turns).c_str() : "some");
            lose(n.turns);
            out.told.push_back(n.path);
        }
    }

    struct Found {
        std::int64_t at;
        SideBatch batch;
    };
    std::vector<Found> found;
    for (auto &[id, copies] : byId) {
        std::vector<std::string> paths;
        for (const SideFile &f : copies)
            paths.push_back(f.path);
        std::vector<std::string> &ownNotes = notesOf[id];
        if (applied(id)) {
            removeSideFiles(paths); // the store or a later file holds it
            removeSideFiles(ownNotes);
            continue;
        }
        // The copy that read best stands for the batch. Copies of one id whose turns differ (a
        // file restored or copied over another) hold together every turn of them: those of the
        // others the best does not hold follow its own.
        SideFile &best = *std::max_element(copies.begin(), copies.end(), [](auto &a, auto &b) {
            return std::pair(a.complete(), a.usable()) < std::pair(b.complete(), b.usable());
        });
        std::set<std::tuple<std::string, std::string, double>> held;
        std::set<std::string> heldOdd; // turns whose time is not finite, as lines
        const auto fresh = [&](const apptypes::AttemptRecord &t) {
            return std::isfinite(t.atMs) ? held.emplace(t.itemRef, t.step, t.atMs).second
                                         : heldOdd.insert(sidefile::turnLine(t)).second;
        };
        for (const apptypes::AttemptRecord &t : best.read.turns)
            fresh(t);
        localdb::SavePatch patch;
        std::vector<apptypes::AttemptRecord> more;
        for (SideFile &f : copies) {
            if (&f == &best || f.unusable)
                continue;
            for (apptypes::AttemptRecord &t : f.read.turns)
                if (fresh(t))
                    more.push_back(std::move(t));
            patch.merge(std::move(f.read.patch));
        }
        if (!more.empty())
            qWarning("SaveWriter: copies of the side batch %s hold different turns; %zu more of "
                     "them are taken with it",
                     id.c_str(), more.size());
        if (best.read.header && best.read.header->lost)
            lose(best.read.header->lost);
        if (!best.complete()) {
            auto lostTurns = best.lostTurns();
            if (lostTurns) // another copy may hold what this one lost
                *lostTurns -= std::min(*lostTurns, more.size());
            lose(lostTurns);
            if (std::string kept = keepLasting(copies, reading); out.keptIn.empty())
                out.keptIn = std::move(kept);
            qWarning("SaveWriter: the side batch %s does not read whole; %s turns of it are lost "
                     "and its files are kept aside",
                     id.c_str(), lostTurns ? std::to_string(*lostTurns).c_str() : "some");
        }
        if (best.usable() == 0 && more.empty() && !best.complete()) {
            moveSideFilesAside(paths); // nothing to carry
            removeSideFiles(ownNotes);
            continue;
        }
        SideBatch batch;
        if (best.read.header)
            batch.ids = best.read.header->carries;
        batch.ids.push_back(id);
        (best.complete() ? batch.files : batch.aside) = std::move(paths);
        batch.notes = std::move(ownNotes);
        patch.merge(std::move(best.read.patch));
        batch.patch = std::move(patch);
        batch.turns = std::move(best.read.turns);
        batch.turns.insert(batch.turns.end(), std::make_move_iterator(more.begin()),
                           std::make_move_iterator(more.end()));
        found.push_back({best.read.header ? best.read.header->at : 0, std::move(batch)});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Found &a, const Found &b) { return a.at < b.at; });
    for (Found &f : found)
        out.batches.push_back(std::move(f.batch));
    return out;
}

void moveSideFilesAside(const std::vector<std::string> &files) {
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

void removeSideFiles(const std::vector<std::string> &files) {
    for (const std::string &f : files)
        if (::unlink(QFile::encodeName(QString::fromStdString(f)).constData()) != 0 &&
            errno != ENOENT)
            qWarning("SaveWriter: cannot remove the side file \"%s\" (%s)", f.c_str(),
                     std::strerror(errno));
}

} // namespace app
