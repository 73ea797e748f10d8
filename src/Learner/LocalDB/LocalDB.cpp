#include "Learner/LocalDB/LocalDB.h"

#include "Learner/AppTypes/ProgressWire.h"
#include "Learner/LocalDB/HeapAhead.h"
#include "Learner/LocalDB/MemoryDiff.h"
#include "Learner/LocalDB/RowReaders.h"

#include <QDateTime>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <iterator>
#include <tuple>
#include <variant>
#include <vector>

namespace localdb {

using apptypes::Attempt;
using apptypes::SaveData;
using kqtyping::Stat;

namespace {

// A new store file is made for its owner alone before SQLite opens it; SQLite gives the journal
// files the rights of the store file.
void createPrivate(const std::string &path) {
    if (path.empty() || path.front() == ':' || path.rfind("file:", 0) == 0)
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// `at` counts seconds from 2001-01-01; attempt_record is the engine's turn log, including
// half-finished turns stored when the window is closed during a lesson. Version 1 is the schema
// of the files written before the version was kept, so their step is the same as a new file's.
constexpr std::string_view kTablesV1 =
    "CREATE TABLE IF NOT EXISTS attempt(id TEXT PRIMARY KEY, unit TEXT NOT NULL, skill TEXT NOT "
    "NULL,\n"
    "    wpm INTEGER NOT NULL, acc INTEGER NOT NULL, seconds INTEGER NOT NULL, at REAL NOT NULL, "
    "done INTEGER NOT NULL); -- at: seconds since 2001-01-01\n"
    "CREATE TABLE IF NOT EXISTS item_stat(ref TEXT PRIMARY KEY, data TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);\n"
    "CREATE TABLE IF NOT EXISTS attempt_record(id INTEGER PRIMARY KEY AUTOINCREMENT, item_ref "
    "TEXT NOT NULL, step TEXT NOT NULL,\n"
    "    at_ms REAL NOT NULL, hint INTEGER NOT NULL, errs INTEGER NOT NULL, skipped INTEGER NOT "
    "NULL, typing_ms REAL NOT NULL,\n"
    "    grade TEXT, self_rate INTEGER, config_version TEXT NOT NULL, device TEXT NOT NULL); -- "
    "engine turn log, half-finished turns included\n";

// The outbox and the mastery history leave the save document for tables of their own, where a
// turn adds a row instead of rewriting the whole document. A document that is not valid JSON, or
// a list that is not of the expected shape, stays where it is: loading sets the document aside as
// before. CASE keeps the JSON functions away from text that is not JSON.
#define QW_OUTBOX_MOVES                                                                            \
    "CASE WHEN json_valid(value) THEN json_type(value, '$.outbox') = 'array' ELSE 0 END"
#define QW_HISTORY_MOVES                                                                           \
    "CASE WHEN NOT json_valid(value) THEN 0 WHEN json_type(value, '$.masteryHistory') IS NOT "     \
    "'object' THEN 0 ELSE NOT EXISTS (SELECT 1 FROM json_each(meta.value, '$.masteryHistory') AS " \
    "h WHERE h.type != 'array') END"
constexpr std::string_view kListTablesV2 =
    "CREATE TABLE outbox(seq INTEGER PRIMARY KEY AUTOINCREMENT, data TEXT NOT NULL);\n"
    "CREATE TABLE mastery_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, ref TEXT NOT NULL, data TEXT "
    "NOT NULL);\n"
    "CREATE INDEX mastery_log_by_ref ON mastery_log(ref, seq);\n"
    "INSERT INTO outbox(data) SELECT e.value FROM (SELECT value FROM meta WHERE key = 'save' "
    "AND " QW_OUTBOX_MOVES ") AS m, json_each(m.value, '$.outbox') AS e ORDER BY e.key;\n"
    "UPDATE meta SET value = json_remove(value, '$.outbox') WHERE key = 'save' AND " QW_OUTBOX_MOVES
    ";\n"
    "INSERT INTO mastery_log(ref, data) SELECT h.key, e.value FROM (SELECT value FROM meta WHERE "
    "key = 'save' AND " QW_HISTORY_MOVES ") AS m, json_each(m.value, '$.masteryHistory') AS h, "
    "json_each(h.value) AS e ORDER BY h.key, e.key DESC;\n"
    "UPDATE meta SET value = json_remove(value, '$.masteryHistory') WHERE key = 'save' "
    "AND " QW_HISTORY_MOVES ";\n";
#undef QW_OUTBOX_MOVES
#undef QW_HISTORY_MOVES

constexpr std::array<std::string_view, 2> kMigrations{kTablesV1, kListTablesV2};

// Every table and index of the last version, made again at each open when missing.
constexpr std::string_view kCurrentTables =
    "CREATE TABLE IF NOT EXISTS outbox(seq INTEGER PRIMARY KEY AUTOINCREMENT, data TEXT NOT "
    "NULL);\n"
    "CREATE TABLE IF NOT EXISTS mastery_log(seq INTEGER PRIMARY KEY AUTOINCREMENT, ref TEXT NOT "
    "NULL, data TEXT NOT NULL);\n"
    "CREATE INDEX IF NOT EXISTS mastery_log_by_ref ON mastery_log(ref, seq);\n";

constexpr const char *kBegin = "BEGIN IMMEDIATE";
constexpr const char *kCommit = "COMMIT";
constexpr const char *kRollback = "ROLLBACK";
constexpr const char *kDeleteAttempt = "DELETE FROM attempt WHERE id=?";
constexpr const char *kPutAttempt = "INSERT OR REPLACE INTO attempt VALUES(?,?,?,?,?,?,?,?)";
constexpr const char *kDeleteItem = "DELETE FROM item_stat WHERE ref=?";
constexpr const char *kPutItem = "INSERT OR REPLACE INTO item_stat VALUES(?,?)";
constexpr const char *kPutSave = "INSERT OR REPLACE INTO meta VALUES('save',?)";
constexpr const char *kPutEvent = "INSERT INTO outbox(data) VALUES(?)";
constexpr const char *kDropEvents =
    "DELETE FROM outbox WHERE seq IN (SELECT seq FROM outbox ORDER BY seq LIMIT ?)";
constexpr const char *kClearOutbox = "DELETE FROM outbox";
constexpr const char *kPutLogEntry = "INSERT INTO mastery_log(ref,data) VALUES(?,?)";
constexpr const char *kKeepLogEntries =
    "DELETE FROM mastery_log WHERE ref=?1 AND seq NOT IN (SELECT seq FROM mastery_log WHERE "
    "ref=?1 ORDER BY seq DESC LIMIT ?2)";
constexpr const char *kClearLog = "DELETE FROM mastery_log";
constexpr const char *kSelectEvents = "SELECT data FROM outbox ORDER BY seq";
// Both columns descending: the index gives this order as it is, without a sort.
constexpr const char *kSelectLog = "SELECT ref,data FROM mastery_log ORDER BY ref DESC,seq DESC";
constexpr const char *kAppend =
    "INSERT INTO attempt_record(item_ref,step,at_ms,hint,errs,skipped,typing_ms,grade,self_rate,"
    "config_version,device) VALUES(?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char *kSelectSave = "SELECT value FROM meta WHERE key='save'";
constexpr const char *kSelectAttempts =
    "SELECT id,unit,skill,wpm,acc,seconds,at,done FROM attempt ORDER BY at";
constexpr const char *kSelectItems = "SELECT ref,data FROM item_stat";
constexpr const char *kMetaKeyExists = "SELECT 1 FROM meta WHERE key=?";
constexpr const char *kPutMeta = "INSERT INTO meta VALUES(?,?)";
constexpr const char *kPutBatch = "INSERT OR REPLACE INTO meta VALUES(?,?)";
constexpr std::string_view kBatchKeyPrefix = "batch:";
constexpr const char *kSelectBatches =
    "SELECT key FROM meta WHERE key >= 'batch:' AND key < 'batch;'";
constexpr const char *kSelectTurnsBetween =
    "SELECT item_ref,step,at_ms FROM attempt_record WHERE at_ms BETWEEN ?1 AND ?2";
constexpr const char *kSameCopyKept =
    "SELECT 1 FROM meta WHERE key >= 'save-unreadable-' AND key < 'save-unreadable.' AND value=?";

void log(const std::string &message) {
    qWarning("LocalDB: %s", message.c_str());
}

std::string columnText(sqlite3_stmt *st, int i) {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st, i))) : std::string();
}

// What a text takes of the heap beyond the string itself.
std::size_t heapBytes(const std::string &s) {
    return s.capacity() > 15 ? s.capacity() + 17 : 0;
}

// What one loaded item takes of the heap: its map entry and its sightings.
std::size_t heapBytes(const std::string &ref, const Stat &stat) {
    return sizeof(std::pair<const std::string, Stat>) + 48 + heapBytes(ref) +
           (stat.lastGrade ? heapBytes(*stat.lastGrade) : 0) +
           stat.h.capacity() * sizeof(kqtyping::Seen) + 16;
}

std::size_t heapBytes(const masteryv2::MasteryLogEntry &e) {
    return sizeof(e) + heapBytes(e.id); // reasons are kept once for all entries
}

// One item memory row, read straight from its text; nothing when it does not read.
std::optional<Stat> readStat(std::string_view text) {
    try {
        return apptypes::statFromText(text);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The saved state without the rows that live in their own tables.
SaveData documentOf(const SaveData &s) {
    SaveData rest;
    documentFields(rest) = documentFields(s);
    return rest;
}

// The position in `now` (newest first) from which it continues the start of `old`: the entries
// before it are new. `now.size()` when nothing of `old` is kept in order.
std::size_t newEntries(const std::vector<Digest> &old, const std::vector<Digest> &now) {
    for (std::size_t a = 0; a < now.size(); ++a)
        if (now.size() - a <= old.size() &&
            std::equal(now.begin() + std::ptrdiff_t(a), now.end(), old.begin()))
            return a;
    return now.size();
}

// Resets a cached statement when the scope ends, so that it holds no lock.
struct Reset {
    sqlite3_stmt *st;
    ~Reset() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

} // namespace

struct LocalDB::Value {
    std::variant<std::nullptr_t, std::int64_t, double, std::string_view> v;
    Value(std::nullptr_t) : v(nullptr) {}
    Value(std::int64_t i) : v(i) {}
    Value(int i) : v(std::int64_t{i}) {}
    Value(double d) : v(d) {}
    Value(std::string_view s) : v(s) {}
    Value(const std::string &s) : v(std::string_view(s)) {}
    template <class T> Value(const std::optional<T> &o) : v(nullptr) {
        if (o)
            *this = Value(*o);
    }
};

std::span<const std::string_view> LocalDB::migrations() {
    return kMigrations;
}

LocalDB::LocalDB(const std::string &path, int busyTimeoutMs)
    : LocalDB(path, migrations(), busyTimeoutMs) {}

foundation::Result<std::unique_ptr<LocalDB>> LocalDB::open(const std::string &path,
                                                           int busyTimeoutMs) {
    try {
        return std::make_unique<LocalDB>(path, busyTimeoutMs);
    } catch (const OpenError &e) {
        return foundation::fail(foundation::ErrorKind::Io, e.what(), e);
    }
}

LocalDB::LocalDB(const std::string &path, std::span<const std::string_view> steps,
                 int busyTimeoutMs) {
    createPrivate(path);
    const int rc = sqlite3_open_v2(
        path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        log(message + " (" + path + ")");
        sqlite3_close(db_);
        db_ = nullptr;
        OpenError error(message);
        error.status = rc & 0xff;
        throw error;
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // A folder that cannot be written (a read-only mount, another user's folder) may still hold
    // the side files of a crash, with which SQLite would open the file for writing and fail at
    // every write: such a file is only read.
    if (!folderWritable(path) || sqlite3_db_readonly(db_, "main") == 1) {
        schemaReady_ = reopenReadOnly(path) && readOnlyVersion(path, steps.size());
        if (schemaReady_)
            log("\"" + path +
                "\" cannot be written; opened read-only, nothing will be written to it");
        return;
    }
    schemaReady_ = migrate(path, steps);
    // A table of this version that went missing is made again; one that cannot be made shows
    // when it is used.
    if (schemaReady_ && !readOnly_ && steps.data() == kMigrations.data() && !tablesComplete()) {
        log("a table of the store is missing; it is made again");
        if (!(exec(kTablesV1) && exec(kCurrentTables)))
            log("a missing table could not be made again");
    }
    // With WAL, NORMAL keeps the file consistent on a crash and skips the flush at every commit;
    // only a power loss can drop the last commits.
    if (schemaReady_ && !readOnly_)
        schemaReady_ = exec("PRAGMA journal_mode=WAL;") && exec("PRAGMA synchronous=NORMAL;");
}

bool LocalDB::commitDurably() {
    return schemaReady_ && exec("PRAGMA synchronous=FULL;");
}

// Brings the schema to the last version of `steps` in one transaction; a newer file is reopened
// read-only. Nothing in the file changes before the version is known.
bool LocalDB::migrate(const std::string &path, std::span<const std::string_view> steps) {
    std::int64_t version = userVersion();
    const auto target = static_cast<std::int64_t>(steps.size());
    if (version < 0) {
        if (failureOf(lastCode_) == Failure::diskFull || failureOf(lastCode_) == Failure::disk) {
            // The disk refused the side files (full, or failing): the file is read as it is,
            // and may be opened again for writing once the disk allows it.
            diskProblem_ = diskCode(path, lastCode_);
            if (!reopenReadOnly(path))
                return false;
            log("\"" + path + "\" is read-only until the disk can be written");
            return readOnlyVersion(path, steps.size());
        }
        if (!cannotWrite(lastCode_))
            return false;
        // A folder that cannot be written has no room for the journal's side files: the file
        // is read as it is and nothing is written to it.
        if (!reopenReadOnly(path))
            return false;
        log("\"" + path + "\" cannot be written; opened read-only, nothing will be written to it");
        return readOnlyVersion(path, steps.size());
    }
    if (version > target) {
        log("\"" + path + "\" has schema version " + std::to_string(version) +
            ", newer than this program's " + std::to_string(target) +
            "; opened read-only, nothing will be written to it");
        newer_ = true;
        return reopenReadOnly(path);
    }
    if (version == target)
        return true;
    const auto diskRefused = [&] {
        if (failureOf(lastCode_) != Failure::diskFull && failureOf(lastCode_) != Failure::disk)
            return false;
        diskProblem_ = diskCode(path, lastCode_);
        log("\"" + path + "\" is read-only until the disk can be written");
        return reopenReadOnly(path) && readOnlyVersion(path, steps.size());
    };
    if (!exec("BEGIN IMMEDIATE;"))
        return diskRefused();
    for (auto v = version; v < target; ++v) {
        if (!exec(steps[static_cast<std::size_t>(v)]) ||
            !exec("PRAGMA user_version=" + std::to_string(v + 1) + ";")) {
            log("schema step from version " + std::to_string(v) + " failed; the file is unchanged");
            const int code = lastCode_;
            exec("ROLLBACK;");
            lastCode_ = code;
            return diskRefused();
        }
    }
    return exec("COMMIT;") || diskRefused();
}

// The schema version of a file opened read-only: an older one cannot be read, except a file with
// nothing in it yet, which holds no state.
bool LocalDB::readOnlyVersion(const std::string &path, std::size_t target) {
    const std::int64_t version = userVersion();
    if (version < 0)
        return false;
    if (version == 0 && pragmaValue("SELECT count(*) FROM sqlite_master") == 0) {
        empty_ = true;
        return true;
    }
    if (version < std::int64_t(target)) {
        log("\"" + path + "\" has the older schema version " + std::to_string(version));
        return false;
    }
    newer_ = version > std::int64_t(target);
    return true;
}

// An I/O error on a disk with no room left is the full disk: SQLite says only that the
// shared-memory file could not be grown.
int LocalDB::diskCode(const std::string &path, int code) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct statvfs disk {};
    constexpr unsigned long long kRoomNeeded = 64 * 1024;
    if ((code & 0xff) == SQLITE_IOERR && ::statvfs(folder.c_str(), &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kRoomNeeded)
        return SQLITE_FULL;
    return code & 0xff;
}

bool LocalDB::folderWritable(const std::string &path) {
    if (path.empty() || path.front() == ':' || path.rfind("file:", 0) == 0)
        return true;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return ::access(folder.c_str(), W_OK) == 0 ||
           (errno != EROFS && errno != EACCES && errno != EPERM);
}

bool LocalDB::hasBatch(const std::string &id) {
    sqlite3_stmt *st = prepare(kMetaKeyExists);
    if (!st)
        return false;
    Reset reset{st};
    const std::string key = std::string(kBatchKeyPrefix) + id;
    sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    return sqlite3_step(st) == SQLITE_ROW;
}

std::set<std::string> LocalDB::batches() {
    std::set<std::string> out;
    sqlite3_stmt *st = prepare(kSelectBatches);
    if (!st)
        return out;
    Reset reset{st};
    while (sqlite3_step(st) == SQLITE_ROW)
        out.insert(columnText(st, 0).substr(kBatchKeyPrefix.size()));
    return out;
}

std::optional<std::vector<bool>> LocalDB::holds(std::span<const apptypes::AttemptRecord> turns) {
    std::vector<bool> held(turns.size(), false);
    double from = HUGE_VAL, to = -HUGE_VAL;
    for (const auto &t : turns)
        if (std::isfinite(t.atMs)) {
            from = std::min(from, t.atMs);
            to = std::max(to, t.atMs);
        }
    if (from > to)
        return held; // a time that is not finite is never stored
    sqlite3_stmt *st = prepare(kSelectTurnsBetween);
    if (!st)
        return std::nullopt;
    Reset reset{st};
    sqlite3_bind_double(st, 1, from);
    sqlite3_bind_double(st, 2, to);
    std::set<std::tuple<std::string, std::string, double>> stored;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        stored.emplace(columnText(st, 0), columnText(st, 1), sqlite3_column_double(st, 2));
    if (rc != SQLITE_DONE) {
        logError();
        return std::nullopt;
    }
    for (std::size_t i = 0; i < turns.size(); ++i)
        held[i] = std::isfinite(turns[i].atMs) &&
                  stored.count({turns[i].itemRef, turns[i].step, turns[i].atMs});
    return held;
}

std::int64_t LocalDB::userVersion() {
    return pragmaValue("PRAGMA user_version").value_or(-1);
}

std::optional<std::int64_t> LocalDB::pragmaValue(const char *sql) {
    sqlite3_stmt *st = prepare(sql);
    if (!st)
        return std::nullopt;
    Reset reset{st};
    if (sqlite3_step(st) == SQLITE_ROW)
        return sqlite3_column_int64(st, 0);
    logError();
    return std::nullopt;
}

// The file as it is, read-only: plainly, else as a file nothing else changes (which needs no
// side files at all).
bool LocalDB::reopenReadOnly(const std::string &path) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static const char hex[] = "0123456789abcdef";
            uri += '%';
            uri += hex[(unsigned char)c >> 4];
            uri += hex[(unsigned char)c & 15];
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    for (const std::string &name : {path, uri}) {
        for (auto &[sql, st] : statements_)
            sqlite3_finalize(st);
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
        const int rc = sqlite3_open_v2(
            name.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_URI,
            nullptr);
        if (rc != SQLITE_OK) {
            log(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            continue;
        }
        // The file is read here: a connection that cannot read it is no better.
        sqlite3_stmt *probe = nullptr;
        const bool reads = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &probe,
                                              nullptr) == SQLITE_OK &&
                           sqlite3_step(probe) == SQLITE_ROW;
        sqlite3_finalize(probe);
        if (reads) {
            readOnly_ = true;
            return true;
        }
        logError();
    }
    return false;
}

LocalDB::Failure LocalDB::failureOf(int code) {
    switch (code & 0xff) {
    case SQLITE_FULL:
        return Failure::diskFull;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return Failure::cannotWrite;
    case SQLITE_IOERR:
        return Failure::disk;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_ERROR:
    case SQLITE_FORMAT:
        return Failure::unreadable;
    default:
        return Failure::other;
    }
}

bool LocalDB::cannotWrite(int code) {
    return code == SQLITE_CANTOPEN || code == SQLITE_READONLY || code == SQLITE_PERM ||
           code == SQLITE_AUTH;
}

// True when every table and index of this version is in the file.
bool LocalDB::tablesComplete() {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db_,
                           "SELECT count(*) FROM sqlite_master WHERE name IN ('attempt', "
                           "'item_stat', 'meta', 'attempt_record', 'outbox', 'mastery_log', "
                           "'mastery_log_by_ref')",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const bool complete = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) == 7;
    sqlite3_finalize(st);
    return complete;
}

// Logs and refuses a write to a store that cannot take one.
bool LocalDB::writable(const char *what) {
    if (!schemaReady_) {
        lastError_ = std::string("the store is not usable; ") + what;
        log(lastError_);
        return false;
    }
    if (readOnly_) {
        lastCode_ = SQLITE_READONLY;
        lastError_ = std::string(newer_ ? "the store is from a newer program and is read-only; "
                                        : "the store cannot be written; ") +
                     what;
        log(lastError_);
        return false;
    }
    return true;
}

LocalDB::~LocalDB() {
    for (auto &[sql, st] : statements_)
        sqlite3_finalize(st);
    sqlite3_close(db_);
}

void LocalDB::logError() {
    // What the statement itself holds or names is refused; the disk, the lock or the memory
    // failing is not, and may pass.
    switch (sqlite3_errcode(db_) & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        refused_ = true;
        break;
    default:
        break;
    }
    lastCode_ = sqlite3_errcode(db_) & 0xff;
    lastError_ = sqlite3_errmsg(db_);
    log(lastError_);
}

void LocalDB::refuse(const std::string &message) {
    refused_ = true;
    lastCode_ = SQLITE_MISMATCH;
    lastError_ = message;
    log(message);
}

std::int64_t LocalDB::totalChanges() const {
    return sqlite3_total_changes64(db_);
}

// Runs every statement of `sql` in turn; stops at the first that fails.
bool LocalDB::exec(std::string_view sql) {
    const char *tail = sql.data();
    const char *end = sql.data() + sql.size();
    while (tail < end) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &st, &tail) != SQLITE_OK) {
            logError();
            return false;
        }
        if (!st) // only white space or comments left
            break;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            logError();
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_finalize(st);
    }
    return true;
}

sqlite3_stmt *LocalDB::prepare(const char *sql) {
    if (auto it = statements_.find(sql); it != statements_.end())
        return it->second;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        logError();
        sqlite3_finalize(st);
        return nullptr;
    }
    statements_.emplace(sql, st);
    return st;
}

bool LocalDB::run(const char *sql, std::initializer_list<Value> values) {
    sqlite3_stmt *st = prepare(sql);
    if (!st)
        return false;
    Reset reset{st};
    int i = 1;
    for (const Value &value : values) {
        int rc = SQLITE_OK;
        if (auto *text = std::get_if<std::string_view>(&value.v))
            rc = sqlite3_bind_text64(st, i, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
        else if (auto *n = std::get_if<std::int64_t>(&value.v))
            rc = sqlite3_bind_int64(st, i, *n);
        else if (auto *d = std::get_if<double>(&value.v))
            rc = sqlite3_bind_double(st, i, *d);
        else
            rc = sqlite3_bind_null(st, i);
        if (rc != SQLITE_OK) {
            logError();
            return false;
        }
        ++i;
    }
    if (sqlite3_step(st) != SQLITE_DONE) {
        logError();
        return false;
    }
    return true;
}

// ---- Loading

LocalDB::Loaded LocalDB::load() {
    Loaded out;
    if (!schemaReady_) {
        log("the store is not usable; nothing loaded");
        out.ok = false;
        return out;
    }
    if (empty_)
        return out; // a new file the disk had no room to set up
    std::optional<std::string> text;
    {
        sqlite3_stmt *st = prepare(kSelectSave);
        if (!st) {
            out.ok = false;
            return out;
        }
        Reset reset{st};
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            text = columnText(st, 0);
        } else if (rc != SQLITE_DONE) {
            logError();
            out.ok = false;
            return out;
        }
    }
    if (!text)
        return out;
    // Each row is read once: a small page cache does, and the load leaves no large one behind.
    struct RestoreCache {
        LocalDB *db;
        std::optional<std::int64_t> size;
        ~RestoreCache() {
            if (!size)
                return;
            sqlite3_db_release_memory(db->db_);
            db->exec("PRAGMA cache_size=" + std::to_string(*size) + ";");
        }
    } restoreCache{this, pragmaValue("PRAGMA cache_size")};
    if (restoreCache.size)
        exec("PRAGMA cache_size=-" + std::to_string(kLoadCacheKiB) + ";");

    SaveData save = SaveData::load(*text, [&](std::string_view unreadable) {
        out.saveUnreadable = true;
        return setAside(unreadable);
    });

    save.progress.history.clear();
    if (sqlite3_stmt *st = prepare(kSelectAttempts)) {
        Reset reset{st};
        int rc;
        size_t unknownSkills = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto skill = apptypes::Skill::fromRaw(columnText(st, 2));
            if (!skill) {
                ++unknownSkills;
                continue;
            }
            save.progress.history.push_back(Attempt{
                .id = columnText(st, 0),
                .unit = columnText(st, 1),
                .skill = *skill,
                .wpm = static_cast<int>(sqlite3_column_int64(st, 3)),
                .acc = static_cast<int>(sqlite3_column_int64(st, 4)),
                .seconds = static_cast<int>(sqlite3_column_int64(st, 5)),
                .at = apptypes::Date{sqlite3_column_double(st, 6)},
                .done = sqlite3_column_int64(st, 7) != 0,
            });
        }
        if (rc != SQLITE_DONE) {
            logError();
            out.ok = false;
        }
        if (unknownSkills)
            log(std::to_string(unknownSkills) + " attempt rows with an unknown skill left out");
    } else {
        out.ok = false;
    }

    HeapAhead ahead;
    save.progress.memory.clear();
    if (sqlite3_stmt *st = prepare(kSelectItems)) {
        Reset reset{st};
        // One thread reads straight from the rows: memory fresh to the process costs more than
        // the reading, and threads each grow an arena of their own.
        size_t unreadable = 0;
        auto &memory = save.progress.memory;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            auto stat =
                readStat(data ? std::string_view(data, std::size_t(sqlite3_column_bytes(st, 1)))
                              : std::string_view());
            if (!stat) {
                ++unreadable;
                continue;
            }
            const auto at = memory.emplace_hint(memory.end(), columnText(st, 0), std::move(*stat));
            ahead.took(heapBytes(at->first, at->second));
        }
        if (rc != SQLITE_DONE) {
            logError();
            out.ok = false;
        }
        if (unreadable)
            log(std::to_string(unreadable) + " item memory rows that do not read left out");
    } else {
        out.ok = false;
    }
    if (!loadLists(save, ahead))
        out.ok = false;
    out.save = std::move(save);
    return out;
}

// The outbox and the mastery history, from their tables; rows that do not read are left out.
bool LocalDB::loadLists(SaveData &save, HeapAhead &ahead) {
    bool ok = true;
    std::size_t unreadable = 0;
    save.outbox.clear();
    if (sqlite3_stmt *st = prepare(kSelectEvents)) {
        Reset reset{st};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            auto j = nlohmann::json::parse(columnText(st, 0), nullptr, false);
            try {
                save.outbox.push_back(apptypes::attemptEventFromJson(j));
            } catch (const std::exception &) {
                ++unreadable;
            }
        }
        if (rc != SQLITE_DONE) {
            logError();
            ok = false;
        }
    } else {
        ok = false;
    }
    save.masteryHistory.clear();
    if (sqlite3_stmt *st = prepare(kSelectLog)) {
        Reset reset{st};
        int rc;
        // Rows come item by item, in the map's order backwards: each item's entries are gathered
        // and then moved into a list of their exact size at the front of the map.
        auto &history = save.masteryHistory;
        std::vector<masteryv2::MasteryLogEntry> entries;
        std::string entriesRef;
        const auto keep = [&] {
            if (entries.empty())
                return;
            auto at = history.begin();
            if (at != history.end() && !(entriesRef < at->first))
                at = history.lower_bound(entriesRef);
            if (at != history.end() && at->first == entriesRef) {
                at->second.insert(at->second.end(), std::make_move_iterator(entries.begin()),
                                  std::make_move_iterator(entries.end()));
            } else {
                history.emplace_hint(at, std::move(entriesRef),
                                     std::vector<masteryv2::MasteryLogEntry>(
                                         std::make_move_iterator(entries.begin()),
                                         std::make_move_iterator(entries.end())));
            }
            entries.clear();
        };
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
            auto entry =
                readLogEntry(data ? std::string_view(data, std::size_t(sqlite3_column_bytes(st, 1)))
                                  : std::string_view());
            if (!entry) {
                ++unreadable;
                continue;
            }
            const auto *ref = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            const std::string_view refText =
                ref ? std::string_view(ref, std::size_t(sqlite3_column_bytes(st, 0)))
                    : std::string_view();
            if (entries.empty() || refText != entriesRef) {
                keep();
                entriesRef.assign(refText);
            }
            ahead.took(heapBytes(*entry));
            entries.push_back(std::move(*entry));
        }
        keep();
        if (rc != SQLITE_DONE) {
            logError();
            ok = false;
        }
    } else {
        ok = false;
    }
    if (unreadable)
        log(std::to_string(unreadable) +
            " outbox or mastery history rows that do not read left out");
    return ok;
}

std::string LocalDB::setAside(std::string_view text) {
    if (readOnly_)
        return {};
    // A copy kept at an earlier start is not kept again.
    if (sqlite3_stmt *same = prepare(kSameCopyKept)) {
        Reset reset{same};
        sqlite3_bind_text64(same, 1, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        const int rc = sqlite3_step(same);
        if (rc == SQLITE_ROW)
            return "a meta key \"save-unreadable-…\" kept before";
        if (rc != SQLITE_DONE) {
            logError();
            return {};
        }
    } else {
        return {};
    }
    const std::string stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    sqlite3_stmt *exists = prepare(kMetaKeyExists);
    if (!exists)
        return {};
    for (int n = 1; n < 1000; ++n) {
        std::string key = "save-unreadable-" + stamp;
        if (n > 1)
            key += "-" + std::to_string(n);
        int rc;
        {
            Reset reset{exists};
            sqlite3_bind_text(exists, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(exists);
        }
        if (rc == SQLITE_ROW)
            continue;
        if (rc != SQLITE_DONE) {
            logError();
            return {};
        }
        if (!run(kPutMeta, {key, text}))
            return {};
        return "meta key \"" + key + "\"";
    }
    return {};
}

// ---- Writing

// What a write lays over the state written, by reference: the parts a patch holds, or every part
// of a whole state (which is then never copied).
struct LocalDB::Parts {
    using Log = std::vector<masteryv2::MasteryLogEntry>;
    const SaveData *document = nullptr;
    const std::vector<Attempt> *history = nullptr;
    const std::deque<apptypes::AttemptEvent> *outbox = nullptr;
    const std::vector<apptypes::AttemptEvent> *outboxAdded = &kNoEvents;
    std::size_t outboxDropped = 0;
    const std::map<std::string, Stat> *allMemory = nullptr;
    const std::map<std::string, std::optional<Stat>> *memory = &kNoItems;
    const std::map<std::string, Log> *allMasteryHistory = nullptr;
    const std::map<std::string, std::optional<Log>> *masteryHistory = &kNoLogs;

    static inline const std::vector<apptypes::AttemptEvent> kNoEvents;
    static inline const std::map<std::string, std::optional<Stat>> kNoItems;
    static inline const std::map<std::string, std::optional<Log>> kNoLogs;

    static Parts of(const SavePatch &p) {
        const auto ptr = [](const auto &optional) { return optional ? &*optional : nullptr; };
        return {ptr(p.document), ptr(p.history),           ptr(p.outbox),
                &p.outboxAdded,  p.outboxDropped,          ptr(p.allMemory),
                &p.memory,       ptr(p.allMasteryHistory), &p.masteryHistory};
    }
    static Parts of(const SaveData &s) {
        Parts parts;
        parts.document = &s;
        parts.history = &s.progress.history;
        parts.outbox = &s.outbox;
        parts.allMemory = &s.progress.memory;
        parts.allMasteryHistory = &s.masteryHistory;
        return parts;
    }
};

namespace {

std::optional<WrittenState> writtenOf(const SaveData *state) {
    return state ? std::optional(WrittenState::of(*state)) : std::nullopt;
}

const WrittenState *ptr(const std::optional<WrittenState> &w) {
    return w ? &*w : nullptr;
}

} // namespace

bool LocalDB::write(const SaveData *old, const SaveData &now) {
    return write(ptr(writtenOf(old)), Parts::of(now), {});
}

bool LocalDB::writeOver(const WrittenState *written, const SavePatch &patch,
                        std::span<const apptypes::AttemptRecord> turns,
                        std::span<const std::string> batches) {
    return write(written, Parts::of(patch), turns, batches);
}

bool LocalDB::write(const WrittenState *written, const Parts &parts,
                    std::span<const apptypes::AttemptRecord> turns,
                    std::span<const std::string> batches) {
    refused_ = false;
    lastCode_ = 0;
    lastError_.clear();
    if (!writable("nothing written"))
        return false;
    if (!run(kBegin, {}))
        return false;
    bool ok = true;
    for (const auto &turn : turns)
        if (!(ok = appendRow(turn)))
            break;
    for (const std::string &id : batches)
        if (!(ok =
                  ok && run(kPutBatch,
                            {std::string(kBatchKeyPrefix) + id,
                             QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()})))
            break;
    if (!ok || !writeRows(written, parts)) {
        if (!sqlite3_get_autocommit(db_) && !run(kRollback, {}))
            log("rollback failed");
        return false;
    }
    if (!run(kCommit, {})) {
        if (!sqlite3_get_autocommit(db_))
            run(kRollback, {});
        return false;
    }
    return true;
}

bool LocalDB::writeRows(const WrittenState *written, const Parts &parts) {
    if (parts.history && !writeHistory(written, *parts.history))
        return false;

    // Item memory: the whole map in one pass over both maps in key order, or the entries named.
    static const SortedMap<Digest> kNoMemory;
    const auto &oldMemory = written ? written->memory : kNoMemory;
    if (parts.allMemory) {
        // No whole-map comparison first: the walk compares every entry once anyway.
        for (const MemoryChange &change : diffMemory(oldMemory, *parts.allMemory, memorySplits_)) {
            if (change.stat ? !putItem(*change.ref, *change.stat)
                            : !run(kDeleteItem, {*change.ref}))
                return false;
        }
    }
    for (const auto &[ref, stat] : *parts.memory) {
        const auto before = oldMemory.find(ref);
        const bool had = before != oldMemory.end();
        if (!stat) {
            if ((had || !written) && !run(kDeleteItem, {ref}))
                return false;
        } else if (!had || before->second != digestOf(*stat)) {
            if (!putItem(ref, *stat))
                return false;
        }
    }

    // Mastery history, item by item.
    static const SortedMap<std::vector<Digest>> kNoHistory;
    const auto &oldHistory = written ? written->masteryHistory : kNoHistory;
    const auto oldLog = [&](const std::string &ref) -> const std::vector<Digest> * {
        const auto it = oldHistory.find(ref);
        return it == oldHistory.end() ? nullptr : &it->second;
    };
    if (!written && (parts.allMasteryHistory || !parts.masteryHistory->empty()) &&
        !run(kClearLog, {}))
        return false;
    if (parts.allMasteryHistory) {
        for (const auto &[ref, digests] : oldHistory)
            if (!parts.allMasteryHistory->count(ref) &&
                !writeMasteryHistory(ref, &digests, nullptr))
                return false;
        for (const auto &[ref, log] : *parts.allMasteryHistory)
            if (!writeMasteryHistory(ref, oldLog(ref), &log))
                return false;
    }
    for (const auto &[ref, log] : *parts.masteryHistory)
        if (!writeMasteryHistory(ref, oldLog(ref), log ? &*log : nullptr))
            return false;

    if (!writeOutbox(written, parts))
        return false;

    // Everything else, as the save document; compared in place, copied only to be written.
    if (parts.document &&
        (!written || !(documentFields(written->document) == documentFields(*parts.document)))) {
        SaveData rest = documentOf(*parts.document);
        apptypes::sanitize(rest);
        if (!(documentFields(rest) == documentFields(*parts.document))) {
            refuse("the saved state holds a number that is not finite");
            return false;
        }
        if (!run(kPutSave, {apptypes::encode(rest)}))
            return false;
    }
    return true;
}

bool LocalDB::writeHistory(const WrittenState *written, const std::vector<Attempt> &now) {
    if (written && written->sameHistory(now))
        return true;
    std::unordered_map<std::string_view, Digest> before;
    if (written)
        for (const auto &[id, digest] : written->history)
            before[id] = digest; // the later duplicate wins
    std::unordered_map<std::string_view, bool> ids;
    for (const auto &a : now)
        ids.emplace(a.id, true);
    for (const auto &[id, a] : before)
        if (!ids.count(id) && !run(kDeleteAttempt, {id}))
            return false;
    for (const auto &a : now) {
        if (auto it = before.find(a.id); it != before.end() && it->second == digestOf(a))
            continue;
        if (!std::isfinite(a.at.sinceReference)) {
            refuse("attempt \"" + a.id + "\" has a time that is not a finite number");
            return false;
        }
        if (!run(kPutAttempt, {a.id, a.unit, a.skill.rawValue(), a.wpm, a.acc, a.seconds,
                               a.at.sinceReference, a.done ? 1 : 0}))
            return false;
    }
    return true;
}

bool LocalDB::putItem(const std::string &ref, const Stat &stat) {
    // The writer would replace a number that is not finite, storing a different value.
    if (!apptypes::finiteNumbers(stat)) {
        refuse("item memory of \"" + ref + "\" holds a number that is not finite");
        return false;
    }
    return run(kPutItem, {ref, apptypes::statText(stat)});
}

// Rows are kept oldest first: the entries new at the front of `now` are added, and only the newest
// rows of the item that `now` holds stay.
bool LocalDB::writeMasteryHistory(const std::string &ref, const std::vector<Digest> *old,
                                  const std::vector<masteryv2::MasteryLogEntry> *now) {
    static const std::vector<Digest> kNoDigests;
    static const std::vector<masteryv2::MasteryLogEntry> kNone;
    const auto &before = old ? *old : kNoDigests;
    const auto &after = now ? *now : kNone;
    std::vector<Digest> afterDigests;
    afterDigests.reserve(after.size());
    for (const auto &entry : after)
        afterDigests.push_back(digestOf(entry));
    if (old && before == afterDigests)
        return true;
    const std::size_t added = newEntries(before, afterDigests);
    for (std::size_t i = added; i-- > 0;) {
        const auto &entry = after[i];
        if (!std::isfinite(entry.at.sinceReference)) {
            refuse("mastery history of \"" + ref + "\" holds a time that is not a finite number");
            return false;
        }
        nlohmann::ordered_json j = entry;
        if (!run(kPutLogEntry, {ref, j.dump()}))
            return false;
    }
    if (after.size() - added < before.size())
        return run(kKeepLogEntries, {ref, static_cast<std::int64_t>(after.size())});
    return true;
}

template <class It> bool LocalDB::putEvents(It first, It last) {
    for (; first != last; ++first) {
        nlohmann::ordered_json j = *first;
        if (!run(kPutEvent, {j.dump()}))
            return false;
    }
    return true;
}

bool LocalDB::writeOutbox(const WrittenState *written, const Parts &parts) {
    if (parts.outbox) {
        if (written && written->sameOutbox(*parts.outbox))
            return true;
        if (!run(kClearOutbox, {}) || !putEvents(parts.outbox->begin(), parts.outbox->end()))
            return false;
    } else if (!written && (!parts.outboxAdded->empty() || parts.outboxDropped)) {
        // Without the state it is laid over, the change is the whole outbox.
        std::deque<apptypes::AttemptEvent> outbox;
        applyOutboxChange(outbox, *parts.outboxAdded, parts.outboxDropped);
        if (!run(kClearOutbox, {}) || !putEvents(outbox.begin(), outbox.end()))
            return false;
        return true;
    }
    if (!putEvents(parts.outboxAdded->begin(), parts.outboxAdded->end()))
        return false;
    if (parts.outboxDropped && !run(kDropEvents, {static_cast<std::int64_t>(parts.outboxDropped)}))
        return false;
    return true;
}

// ---- Turn log

bool LocalDB::append(const apptypes::AttemptRecord &r) {
    refused_ = false;
    lastCode_ = 0;
    lastError_.clear();
    if (!writable("turn not recorded"))
        return false;
    return appendRow(r);
}

bool LocalDB::appendRow(const apptypes::AttemptRecord &r) {
    if (!std::isfinite(r.atMs) || !std::isfinite(r.typingMs)) {
        refuse("turn of \"" + r.itemRef + "\" has a time that is not a finite number");
        return false;
    }
    return run(kAppend, {r.itemRef, r.step, r.atMs, r.hint, r.errs, r.skipped ? 1 : 0, r.typingMs,
                         r.grade, r.selfRate, r.configVersion, r.device});
}

} // namespace localdb
