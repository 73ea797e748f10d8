// A second, plain connection to a store's file, for tests that read or spoil its rows directly.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace testsupport {

struct RawStore {
    sqlite3 *db = nullptr;
    explicit RawStore(const std::string &path) { sqlite3_open(path.c_str(), &db); }
    ~RawStore() { sqlite3_close(db); }
    RawStore(const RawStore &) = delete;
    RawStore &operator=(const RawStore &) = delete;
    int exec(const std::string &sql) {
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // First column of every row, NULL as "<null>".
    std::vector<std::string> column(const std::string &sql) {
        std::vector<std::string> out;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto *p = sqlite3_column_text(st, 0);
            out.push_back(p ? reinterpret_cast<const char *>(p) : "<null>");
        }
        sqlite3_finalize(st);
        return out;
    }
};

} // namespace testsupport
