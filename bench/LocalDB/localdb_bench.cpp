// Targets: one changed item among 20,000 written in under 5 ms; a full write of 20,000 items in
// under 1 s; loading 20,000 items in under 300 ms.

#include "LocalDB/LocalDB.h"
#include "support/LargeSaveData.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>

namespace {

// Times the store's incremental write, full write and load over one shared learner state. Each
// benchmark opens its database in a temporary folder declared before it, so the store closes
// before the folder is deleted.
constexpr int kItems = 20'000;

const apptypes::SaveData &state() {
    // Built on the first call and then reused; a benchmark that needs to alter it takes a copy.
    static const apptypes::SaveData s = testsupport::largeSaveData(kItems, 6, 500);
    return s;
}

std::string freshPath(const QTemporaryDir &dir) {
    return dir.filePath("vocab.sqlite").toStdString();
}

void removeStore(const std::string &path) {
    // SQLite's write-ahead log and shared-memory files go too, so no old log is left beside a new
    // database.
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
        // The first argument is the state last written, the second the one to store. Alternating a
        // to b and b to a keeps that base true and leaves exactly one changed item per write.
        const bool ok = toB ? db.write(&a, b) : db.write(&b, a);
        if (!ok)
            bench.SkipWithError("write failed");
        toB = !toB;
    }
}
BENCHMARK(OneChangedItem)->Unit(benchmark::kMillisecond);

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
        // Closed off the clock, before the next round deletes the files.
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
        // An incomplete load would look fast, so the item count is checked too.
        if (!loaded.save || loaded.save->progress.memory.size() != kItems)
            bench.SkipWithError("load incomplete");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

} // namespace
