#pragma once
// Writes the saved state to the local store on a thread of its own, so that no change waits on
// the disk. Changes arrive as patches of what they touched and turns of the engine's turn log;
// whatever waits is written together, in order, against the last state actually written, in one
// transaction (one wait for the disk). A write the disk fails keeps everything it held and is
// tried again, merged with what came later. A turn or part of a patch that the store refuses
// whatever happens (a number that is not finite, a table that is gone) is logged and kept in the
// set-aside file, and the rest is written.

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

    struct Options {
        int retryMs = kRetryMs;
        // Where what the store refuses is kept, one JSON object a line; empty: only logged.
        std::string setAsidePath;
        // Told on the writer's thread when writing starts or stops failing.
        std::function<void(bool failing)> failingChanged;
    };

    // Takes the store and what it keeps of the state the store holds (none: nothing known, so
    // the first write replaces all of it); from here on only the writer's thread uses it.
    SaveWriter(std::unique_ptr<localdb::LocalDB> db, std::optional<localdb::WrittenState> written,
               Options options);
    // The same, given the state the store holds.
    SaveWriter(std::unique_ptr<localdb::LocalDB> db, const apptypes::SaveData &written,
               Options options);
    SaveWriter(std::unique_ptr<localdb::LocalDB> db, const apptypes::SaveData &written);
    // Writes what waits (once), then closes the store.
    ~SaveWriter();
    SaveWriter(const SaveWriter &) = delete;
    SaveWriter &operator=(const SaveWriter &) = delete;

    void submit(localdb::SavePatch patch);
    void append(apptypes::AttemptRecord turn);

    // Writes everything submitted so far and waits for it; false when some of it could not be
    // written (it still waits for the next try).
    bool flush();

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
    struct Batch {
        localdb::SavePatch patch;
        std::vector<apptypes::AttemptRecord> turns;
    };

    void run();
    bool write(Batch &batch);
    bool writeApart(Batch &batch);
    bool writePart(localdb::SavePatch &part);
    void keepAside(const char *kind, nlohmann::ordered_json value);
    bool pending() const; // under the lock

    std::unique_ptr<localdb::LocalDB> db_;
    localdb::WrittenState written_; // the writer thread's own
    bool replaceAll_ = false;       // the next write replaces the whole store
    const Options options_;
    std::set<std::string> keptAside_; // lines written to the set-aside file (writer's thread)

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    Batch waiting_;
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
