// Targets: one changed item among 20,000 written in under 5 ms, and as the coordinator's writer
// sends it (a patch naming the item) under 10 times a raw one-row SQLite transaction on the same
// settings; a full write of 20,000 items in under 1 s; loading 20,000 items in under 300 ms.

#include "Learner/LocalDB/LocalDB.h"
#include "support/LargeSaveData.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kItems = 20'000;

const apptypes::SaveData &state() {
    static const apptypes::SaveData s = testsupport::largeSaveData(kItems, 6, 500);
    return s;
}

std::string freshPath(const QTemporaryDir &dir) {
    return dir.filePath("vocab.sqlite").toStdString();
}

void removeStore(const std::string &path) {
    for (const char *suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
}

void OneChangedItem(benchmark::State &bench) {
    QTemporaryDir dir;
    localdb::LocalDB db(freshPath(dir));
    apptypes::SaveData a = state();
    if (!db.write(nullptr, a))
        bench.SkipWithError("full write failed");
    apptypes::SaveData b = a;
    b.progress.memory["item-777"].n += 1;
    bool toB = true;
    for (auto _ : bench) {
        const bool ok = toB ? db.write(&a, b) : db.write(&b, a);
        if (!ok)
            bench.SkipWithError("write failed");
        toB = !toB;
    }
}
BENCHMARK(OneChangedItem)->Unit(benchmark::kMillisecond);

// As the coordinator's writer does it: the patch over what the writer keeps of the state last
// written, which then takes the patch in.
void OneChangedItemPatch(benchmark::State &bench) {
    QTemporaryDir dir;
    localdb::LocalDB db(freshPath(dir));
    if (!db.write(nullptr, state()))
        bench.SkipWithError("full write failed");
    localdb::WrittenState written = localdb::WrittenState::of(state());
    kqtyping::Stat stat = state().progress.memory.at("item-777");
    for (auto _ : bench) {
        stat.n += 1; // differs from the state written every time
        localdb::SavePatch patch;
        patch.memory["item-777"] = stat;
        if (!db.writeOver(&written, patch))
            bench.SkipWithError("write failed");
        written.lay(patch);
    }
}
BENCHMARK(OneChangedItemPatch)->Unit(benchmark::kMillisecond);

// One row in one transaction, on the store's own settings (WAL, synchronous=NORMAL).
void RawOneRow(benchmark::State &bench) {
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    sqlite3_open(freshPath(dir).c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE item_stat(ref TEXT PRIMARY KEY, data TEXT NOT NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO item_stat VALUES('item-777', ?)", -1, &put,
                       nullptr);
    const std::string row(300, 'x');
    for (auto _ : bench) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(put, 1, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
        sqlite3_step(put);
        sqlite3_reset(put);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
}
BENCHMARK(RawOneRow)->Unit(benchmark::kMillisecond);

void FullWrite(benchmark::State &bench) {
    QTemporaryDir dir;
    const std::string path = freshPath(dir);
    const apptypes::SaveData &s = state();
    for (auto _ : bench) {
        bench.PauseTiming();
        removeStore(path);
        auto db = std::make_unique<localdb::LocalDB>(path);
        bench.ResumeTiming();
        if (!db->write(nullptr, s))
            bench.SkipWithError("write failed");
        bench.PauseTiming();
        db.reset();
        bench.ResumeTiming();
    }
}
BENCHMARK(FullWrite)->Unit(benchmark::kMillisecond);

void Load(benchmark::State &bench) {
    QTemporaryDir dir;
    localdb::LocalDB db(freshPath(dir));
    if (!db.write(nullptr, state()))
        bench.SkipWithError("full write failed");
    for (auto _ : bench) {
        auto loaded = db.load();
        if (!loaded.save || loaded.save->progress.memory.size() != kItems)
            bench.SkipWithError("load incomplete");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

// The learner of the cold-start benchmark: 20,000 items of 12 sightings and 5 mastery-history
// entries each, 1,000 rounds; the CPU time of every thread the load uses.
void LoadLargeLearner(benchmark::State &bench) {
    QTemporaryDir dir;
    localdb::LocalDB db(freshPath(dir));
    apptypes::SaveData s = testsupport::largeSaveData(kItems, 12, 1000);
    for (int i = 0; i < kItems; ++i)
        for (int k = 0; k < 5; ++k)
            s.masteryHistory["item-" + std::to_string(i)].push_back(
                {"log-" + std::to_string(i) + "-" + std::to_string(k), masteryv2::Date{1e8 - k}, k,
                 k + 1, "0 lỗi, gợi ý Chữ đầu", false});
    if (!db.write(nullptr, s))
        bench.SkipWithError("full write failed");
    for (auto _ : bench) {
        auto loaded = db.load();
        if (!loaded.save || loaded.save->masteryHistory.size() != std::size_t(kItems))
            bench.SkipWithError("load incomplete");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(LoadLargeLearner)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
