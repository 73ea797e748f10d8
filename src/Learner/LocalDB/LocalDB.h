#pragma once

// The learner's saved state and the engine's turn log in one SQLite file ("vocab.sqlite").
//
// The saved state is spread over five tables: the attempt history (`attempt`), the item memory
// (`item_stat`, one JSON text per item), the mastery history (`mastery_log`, one row per entry,
// oldest first within an item), the outbox (`outbox`, one row per event, oldest first) and
// everything else as one save document under the key "save" in `meta`. `attempt_record` is an
// append-only log of engine turns. A write touches only the rows of what changed.
//
// Every failure is logged as "LocalDB: <message>" and reported to the caller. A write is one
// transaction: either every row of the difference is written or none is.
//
// The file's `PRAGMA user_version` is its schema version. Opening brings an older file up to
// date, all steps in one transaction; a file from a newer program is opened read-only and never
// written (write and append report failure).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Learner/AppTypes/AttemptRecord.h"
#include "Learner/AppTypes/SaveData.h"
#include "Foundation/Result.h"
#include "Learner/LocalDB/SavePatch.h"

struct sqlite3;
struct sqlite3_stmt;

namespace localdb {

// The store could not be opened. Domain "LocalDB", code 1; what() is SQLite's message. `open`
// gives it as the detail of an Io error with the same text.
struct OpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
    static constexpr std::string_view domain = "LocalDB";
    static constexpr int code = 1;
};

class LocalDB final {
public:
    static constexpr int kBusyTimeoutMs = 3000;

    // The schema steps: entry i brings a file from version i to i + 1 (version 0 is a new file or
    // one written before the version was kept). The last version is this program's.
    static std::span<const std::string_view> migrations();

    // Opens or creates the file at `path` (read-write, create, serialized) and brings its schema
    // up to date. Throws OpenError when the file cannot be opened. A schema that cannot be set up
    // (a file that is not a database, a failing step) is logged and leaves the file as it was;
    // the store is still created, and every later call then reports failure.
    explicit LocalDB(const std::string &path, int busyTimeoutMs = kBusyTimeoutMs);
    // The same without the exception: an OpenError becomes an Io error.
    static foundation::Result<std::unique_ptr<LocalDB>> open(const std::string &path,
                                                             int busyTimeoutMs = kBusyTimeoutMs);
    // The same with another table of steps (tests inject a failing one).
    LocalDB(const std::string &path, std::span<const std::string_view> migrations,
            int busyTimeoutMs = kBusyTimeoutMs);
    ~LocalDB();
    LocalDB(const LocalDB &) = delete;
    LocalDB &operator=(const LocalDB &) = delete;

    struct Loaded {
        std::optional<apptypes::SaveData> save; // nothing when the store holds no "save" row
        bool ok = true;                         // false when the store could not be read
    };

    // Rebuilds the saved state from the three tables; the history comes back in ascending order
    // of `at`. A "save" row that cannot be read gives a fresh state; its text is first copied
    // aside under the meta key "save-unreadable-YYYYMMDD-HHMMSS" (UTC). Item rows that do not
    // read and attempt rows with an unknown skill are left out.
    Loaded load();

    // Writes the difference between `old` (the state last written or loaded; null to write
    // everything) and `now`, in one transaction. Returns false, with nothing written, when the
    // transaction cannot start, any statement fails, a row holds a number that is not finite or
    // the commit fails; the caller then keeps its previous base for the next difference.
    [[nodiscard]] bool write(const apptypes::SaveData *old, const apptypes::SaveData &now);

    // Writes `patch` laid over `written` (the state last written or loaded; null to write every
    // part the patch holds as the whole of the store), comparing and writing only the parts and
    // entries the patch names, in one transaction. Fails as the other form does.
    [[nodiscard]] bool write(const apptypes::SaveData *written, const SavePatch &patch);

    // Appends one engine turn to `attempt_record`. Returns false, with nothing written, when a
    // time is not a finite number or the insert fails.
    [[nodiscard]] bool append(const apptypes::AttemptRecord &record);

    // Makes every later commit wait for the disk (synchronous=FULL), for a writer that runs off
    // the key path; false when the setting was refused.
    bool commitDurably();

    // True when the file comes from a newer program: it is read, never written.
    bool readOnly() const { return readOnly_; }

    // Rows changed by this connection since it was opened (sqlite3_total_changes64).
    std::int64_t totalChanges() const;

private:
    struct Value;

    bool exec(std::string_view sql);
    bool migrate(const std::string &path, std::span<const std::string_view> steps);
    bool writable(const char *what);
    bool run(const char *sql, std::initializer_list<Value> values);
    sqlite3_stmt *prepare(const char *sql);
    struct Parts;
    bool write(const apptypes::SaveData *written, const Parts &parts);
    bool writeRows(const apptypes::SaveData *written, const Parts &parts);
    bool writeHistory(const apptypes::SaveData *written, const std::vector<apptypes::Attempt> &now);
    bool putItem(const std::string &ref, const kqtyping::Stat &stat);
    bool writeMasteryHistory(const std::string &ref,
                             const std::vector<apptypes::MasteryLogEntry> *old,
                             const std::vector<apptypes::MasteryLogEntry> *now);
    bool writeOutbox(const apptypes::SaveData *written, const Parts &parts);
    template <class It> bool putEvents(It first, It last);
    bool loadLists(apptypes::SaveData &save);
    std::string setAside(std::string_view text);
    void logError();

    sqlite3 *db_ = nullptr;
    bool schemaReady_ = false;
    bool readOnly_ = false;
    std::unordered_map<std::string_view, sqlite3_stmt *> statements_; // by SQL text literal
    std::vector<std::string> memorySplits_; // where the next memory comparison is cut
};

} // namespace localdb
