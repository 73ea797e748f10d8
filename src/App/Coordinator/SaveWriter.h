#pragma once
// Writes the saved state to the local store on a thread of its own, so that no change waits on
// the disk. Changes arrive as patches of what they touched and turns of the engine's turn log;
// whatever waits is written together, in order, against the last state actually written, in one
// transaction (one wait for the disk). A write the disk fails keeps everything it held and is
// tried again, merged with what came later. A turn or part of a patch that the store refuses
// whatever happens (a number that is not finite, a table that is gone) is logged and kept in the
// set-aside file, and the rest is written.
//
// What still waits when the writer closes (the disk refuses it to the last) is kept in a side
// file, outside the store's folder, private to the user; the next start carries it to the store,
// in a write that records the batch's id in the same transaction: a batch is never written twice.
// A side file is one JSON object a line (SideFileFormat.h), so that a damaged line loses only
// itself; everything in it reads back. Room for that file is kept from the start on a disk that
// outlives the session (SideRoom.h), so that a full disk still takes it; a batch larger than that
// room keeps there what fits and says how many turns it had to leave out. A batch carried from an
// earlier run keeps its files in folders that outlive the session until the new batch is in such
// a folder too; a batch that only the session's folder took leaves a note in another, so that the
// next start can tell its turns as lost. A writer may start without a store (the disk refused it
// at start) and open it again once the disk allows.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "App/Coordinator/SideFileReader.h"
#include "Learner/AppTypes/AttemptRecord.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/LocalDB/SavePatch.h"
#include "Learner/LocalDB/WrittenState.h"

namespace localdb {
class LocalDB;
}

namespace app {

class SaveWriter {
public:
    static constexpr int kRetryMs = 1000;
    static constexpr const char *kSetAsideFile = "set-aside.jsonl";
    static constexpr std::size_t kRoomBytes = std::size_t(4) << 20; // some 16,000 turns
    // The writer thread's name (at most 15 bytes, as the system keeps them).
    static constexpr const char *kThreadName = "qw-save-writer";

    struct Options {
        int retryMs = kRetryMs;
        // Where what the store refuses is kept, one JSON object a line; empty: only logged.
        std::string setAsidePath;
        // Told on the writer's thread when writing starts or stops failing.
        std::function<void(bool failing)> failingChanged;
        // Opens the store for writing again, on the writer's thread, for a writer that starts
        // without one; null, with SQLite's primary code set, while the disk still refuses.
        std::function<std::unique_ptr<localdb::LocalDB>(int &code)> reopen;
        int startCode = 0; // why a writer without a store has none
        // Where what is unwritten at the close is kept: a copy in each folder that takes it.
        std::vector<std::string> sideFolders;
        // The one of `sideFolders` that is gone after the session (the runtime folder); empty:
        // every one of them outlives it.
        std::string sessionFolder;
        std::string storePath; // names the side files of this store
        // One of `sideFolders`, on a disk that outlives the session, where a file of `roomBytes`
        // is kept from the start (and made again once the disk has room); the side file of that
        // folder is written over it in place, so that a full disk still takes it. Empty: none.
        std::string roomFolder;
        std::size_t roomBytes = kRoomBytes;
    };

    using Carried = SideBatch;

    // Takes the store and what it keeps of the state the store holds (none: nothing known, so
    // the first write replaces all of it); from here on only the writer's thread uses it. No
    // store: the writer fails until `Options::reopen` gives one.
    SaveWriter(std::unique_ptr<localdb::LocalDB> db, std::optional<localdb::WrittenState> written,
               Options options);
    // The same, given the state the store holds.
    SaveWriter(std::unique_ptr<localdb::LocalDB> db, const apptypes::SaveData &written,
               Options options);
    SaveWriter(std::unique_ptr<localdb::LocalDB> db, const apptypes::SaveData &written);
    // Closes (see `close`).
    ~SaveWriter();
    SaveWriter(const SaveWriter &) = delete;
    SaveWriter &operator=(const SaveWriter &) = delete;

    void submit(localdb::SavePatch patch);
    void append(apptypes::AttemptRecord turn);
    // Takes in a batch of an earlier run, written with what waits; its files go once it is
    // written. Its patch is laid over what was submitted before.
    void carry(Carried carried);

    // Writes everything submitted so far and waits for it; false when some of it could not be
    // written (it still waits for the next try).
    bool flush();
    // `flush` for at most `limit`: none when the write is not done by then.
    std::optional<bool> flushFor(std::chrono::milliseconds limit);
    // Tells `done` (on the writer's thread, or at once on this one when nothing waits) what a
    // `flush` now would give, without waiting for it.
    void whenWritten(std::function<void(bool written)> done);
    // Writes what waits (once), ends the writer's thread, keeps what is still unwritten in side
    // files, and closes the store. Gives the first side file's path, empty when nothing was
    // left.
    std::string close();

    // Turns of the engine not yet written.
    std::size_t unsavedTurns() const;

    // The last write failed and its changes wait for another try.
    bool failing() const;
    // SQLite's primary result code of that failure (SQLITE_FULL, SQLITE_READONLY, ...); 0 while
    // writes succeed.
    int failureCode() const;
    // Writes done so far, successful or not.
    std::int64_t attempts() const;
    // Turns and parts set aside so far.
    std::int64_t setAside() const;

private:
    // A side batch it carries: how many turns, and the files and notes that hold them.
    struct Held {
        std::size_t turns = 0;
        std::vector<std::string> files; // its files and the copies kept aside
        std::vector<std::string> notes;
    };
    struct Batch {
        localdb::SavePatch patch;
        std::vector<apptypes::AttemptRecord> turns;
        std::vector<std::string> ids; // side batches it carries
        std::vector<std::string> files;
        std::vector<std::string> aside;
        std::vector<std::string> notes;
        std::vector<Held> held;

        // Lays `newer` after this batch.
        void take(Batch &&newer);
    };
    struct Waiter {
        std::int64_t need;
        std::function<void(bool)> done;
    };

    void run();
    bool write(Batch &batch, int &code);
    bool open(int &code);
    std::string spill();
    void tell(std::unique_lock<std::mutex> &lock);
    bool writeApart(Batch &batch);
    bool writePart(localdb::SavePatch &part);
    void keepAside(const char *kind, nlohmann::ordered_json value, const std::string &reason = {});
    bool pending() const; // under the lock
    void dropHeld(Batch &batch);
    QString roomPath() const;
    void keepRoom();
    std::string intoRoom(const QString &path, const std::string &text);
    std::string sideText(const std::string &id, const std::vector<std::string> &parts,
                         const std::vector<std::string> &turns, std::size_t kept) const;
    std::string intoFolder(const std::string &folder, const std::string &id,
                           const std::vector<std::string> &parts,
                           const std::vector<std::string> &turns, const std::string &text);
    void leaveNote(const std::string &id, std::size_t turns);

    std::unique_ptr<localdb::LocalDB> db_;
    localdb::WrittenState written_; // the writer thread's own
    bool replaceAll_ = false;       // the next write replaces the whole store
    const Options options_;
    std::set<std::string> keptAside_; // lines written to the set-aside file (writer's thread)
    bool roomKept_ = false;           // writer's thread, then the closing one

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Batch waiting_;
    std::size_t inFlightTurns_ = 0;
    std::vector<Waiter> waiters_;
    bool closed_ = false;
    std::int64_t attempts_ = 0;
    std::int64_t setAside_ = 0;
    int failureCode_ = 0;
    bool inFlight_ = false;
    bool flushWanted_ = false;
    bool failing_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace app
