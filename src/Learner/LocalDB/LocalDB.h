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
// date, all steps in one transaction, and makes again any table of its version that is missing;
// a file from a newer program, or one in a folder that cannot be written, is opened read-only
// and never written (write and append report failure). A disk that refuses the file's side files
// (full, failing) also leaves it read-only, for now (`diskProblem`).

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Foundation/Result.h"
#include "Learner/AppTypes/AttemptRecord.h"
#include "Learner/AppTypes/SaveData.h"
#include "Learner/LocalDB/SavePatch.h"
#include "Learner/LocalDB/WrittenState.h"

struct sqlite3;
struct sqlite3_stmt;

namespace localdb {

class HeapAhead;

// The store could not be opened. Domain "LocalDB", code 1; what() is SQLite's message. `open`
// gives it as the detail of an Io error with the same text.
struct OpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
    static constexpr std::string_view domain = "LocalDB";
    static constexpr int code = 1;
    int status = 0; // SQLite's primary result code
};

class LocalDB final {
public:
    static constexpr int kBusyTimeoutMs = 3000;
    // The page cache while the saved state is read, in KiB.
    static constexpr int kLoadCacheKiB = 256;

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
        bool saveUnreadable = false; // the "save" row did not read: `save` is a fresh state
    };

    // Rebuilds the saved state from the three tables; the history comes back in ascending order
    // of `at`. A "save" row that cannot be read gives a fresh state; its text is first copied
    // aside under the meta key "save-unreadable-YYYYMMDD-HHMMSS" (UTC), unless an earlier start
    // kept the same text already. Item rows that do not read and attempt rows with an unknown
    // skill are left out.
    Loaded load();

    // Writes the difference between `old` (the state last written or loaded; null to write
    // everything) and `now`, in one transaction. Returns false, with nothing written, when the
    // transaction cannot start, any statement fails, a row holds a number that is not finite or
    // the commit fails; the caller then keeps its previous base for the next difference.
    [[nodiscard]] bool write(const apptypes::SaveData *old, const apptypes::SaveData &now);

    // Appends `turns` to `attempt_record` and writes `patch` laid over `written` (what a writer
    // keeps of the state last written or loaded; null to write every part the patch holds as the
    // whole of the store), comparing and writing only the parts and entries the patch names, all
    // in one transaction. Fails as the other form does. `batches` are the ids of side batches
    // the write carries: each is recorded in `meta` in the same transaction ("batch:<id>"), so
    // that what carried it is never written twice.
    [[nodiscard]] bool writeOver(const WrittenState *written, const SavePatch &patch,
                                 std::span<const apptypes::AttemptRecord> turns = {},
                                 std::span<const std::string> batches = {});
    // A write carrying the side batch `id` was committed.
    bool hasBatch(const std::string &id);
    // The ids of every side batch a committed write carried.
    std::set<std::string> batches();
    // Which of `turns` the turn log holds already (the same item, step kind and time), in one
    // pass over the log; none when the log cannot be read.
    std::optional<std::vector<bool>> holds(std::span<const apptypes::AttemptRecord> turns);

    // Appends one engine turn to `attempt_record`. Returns false, with nothing written, when a
    // time is not a finite number or the insert fails.
    [[nodiscard]] bool append(const apptypes::AttemptRecord &record);

    // The last failed write or append was refused for what it held or named (a number that is
    // not finite, a missing table, a broken constraint): trying it again fails again. A disk
    // that is full or cannot be written, or a lock, is not a refusal.
    bool refused() const { return refused_; }
    // The message of the last failure of a write or append.
    const std::string &lastError() const { return lastError_; }
    // SQLite's primary result code of the last failure (SQLITE_FULL for a full disk,
    // SQLITE_READONLY, SQLITE_NOTADB, ...); 0 before any.
    int lastCode() const { return lastCode_; }

    // What a result code means to the learner.
    // diskFull and disk (an I/O error) pass with the disk; cannotWrite is the folder's or the
    // file's rights, or a read-only mount; unreadable is the file itself (damaged, not a
    // database, a schema it cannot read).
    // busy is another connection holding the store.
    enum class Failure { diskFull, disk, cannotWrite, unreadable, busy, other };
    static Failure failureOf(int code);

    // Makes every later commit wait for the disk (synchronous=FULL), for a writer that runs off
    // the key path; false when the setting was refused.
    bool commitDurably();

    // True when the file is read and never written: it comes from a newer program, or its
    // folder cannot be written.
    bool readOnly() const { return readOnly_; }
    // The file comes from a newer program.
    bool newer() const { return newer_; }
    // The disk refused to set the file up for writing (full, or an I/O error): it is read-only
    // for now and may be opened again once the disk allows it. SQLite's primary result code;
    // 0 otherwise.
    int diskProblem() const { return diskProblem_; }

    // Rows changed by this connection since it was opened (sqlite3_total_changes64).
    std::int64_t totalChanges() const;

private:
    struct Value;

    bool exec(std::string_view sql);
    bool migrate(const std::string &path, std::span<const std::string_view> steps);
    std::int64_t userVersion();
    std::optional<std::int64_t> pragmaValue(const char *sql);
    bool reopenReadOnly(const std::string &path);
    bool readOnlyVersion(const std::string &path, std::size_t target);
    static bool folderWritable(const std::string &path);
    static int diskCode(const std::string &path, int code);
    static bool cannotWrite(int code);
    bool tablesComplete();
    bool writable(const char *what);
    bool run(const char *sql, std::initializer_list<Value> values);
    sqlite3_stmt *prepare(const char *sql);
    struct Parts;
    bool write(const WrittenState *written, const Parts &parts,
               std::span<const apptypes::AttemptRecord> turns,
               std::span<const std::string> batches = {});
    bool appendRow(const apptypes::AttemptRecord &record);
    void refuse(const std::string &message);
    bool writeRows(const WrittenState *written, const Parts &parts);
    bool writeHistory(const WrittenState *written, const std::vector<apptypes::Attempt> &now);
    bool putItem(const std::string &ref, const kqtyping::Stat &stat);
    bool writeMasteryHistory(const std::string &ref, const std::vector<Digest> *old,
                             const std::vector<apptypes::MasteryLogEntry> *now);
    bool writeOutbox(const WrittenState *written, const Parts &parts);
    template <class It> bool putEvents(It first, It last);
    bool loadLists(apptypes::SaveData &save, HeapAhead &ahead);
    std::string setAside(std::string_view text);
    void logError();

    sqlite3 *db_ = nullptr;
    bool schemaReady_ = false;
    bool readOnly_ = false;
    bool newer_ = false;
    bool empty_ = false; // read-only and nothing in it yet
    int diskProblem_ = 0;
    bool refused_ = false;
    int lastCode_ = 0;
    std::string lastError_;
    std::unordered_map<std::string_view, sqlite3_stmt *> statements_; // by SQL text literal
    std::vector<std::string> memorySplits_; // where the next memory comparison is cut
};

} // namespace localdb
