// The local work of one synchronisation pass on a large record (20,000 item records of 12
// sightings, 2,000 rounds; target < 150 ms, off the main thread): the compacted copy, the server
// copy read from its wire text, the merge, the wire text of the merge, and the merge of that
// result into the progress saved meanwhile. The server holds what a device pushed: a compacted
// copy of the same size, with rounds of its own.
#include "Learner/AppTypes/ProgressMerge.h"
#include "Learner/AppTypes/ProgressWire.h"
#include "support/LargeSaveData.h"

#include <benchmark/benchmark.h>

namespace {

struct NoLessons : apptypes::LessonLookup {
    std::vector<std::string> lessons(std::string_view) const override { return {}; }
};

void SyncPassLocalWork(benchmark::State &state) {
    const NoLessons lookup;
    const auto local = testsupport::largeSaveData(20'000, 12, 2'000).progress;
    auto server = apptypes::compacted(local, lookup);
    for (auto &a : server.history)
        a.id = "server-" + a.id;
    const std::string serverText = apptypes::progressText(server);
    for (auto _ : state) {
        const auto compact = apptypes::compacted(local, lookup);
        const auto serverCopy = apptypes::progressFromText(serverText);
        const auto merged = apptypes::merge(compact, serverCopy);
        const std::string wire = apptypes::progressText(merged);
        const auto stored = apptypes::merge(local, merged);
        benchmark::DoNotOptimize(wire.size());
        benchmark::DoNotOptimize(stored.memory.size());
    }
}
BENCHMARK(SyncPassLocalWork)->Unit(benchmark::kMillisecond);

} // namespace
