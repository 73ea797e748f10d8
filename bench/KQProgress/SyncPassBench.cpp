// The local work of one synchronisation pass on a large record: the compacted copy, the server
// copy read from its wire text, the merge, the wire text of the merge, and the merge of that
// result into the progress saved meanwhile.
#include "AppTypes/ProgressMerge.h"
#include "support/LargeSaveData.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

namespace {

struct NoLessons : apptypes::LessonLookup {
    std::vector<std::string> lessons(std::string_view) const override { return {}; }
};

void SyncPassLocalWork(benchmark::State &state) {
    const auto local = testsupport::largeSaveData(20'000, 12, 2'000).progress;
    auto server = testsupport::largeSaveData(20'000, 12, 2'000).progress;
    for (auto &a : server.history)
        a.id = "server-" + a.id;
    const std::string serverText = nlohmann::ordered_json(server).dump();
    const NoLessons lookup;
    for (auto _ : state) {
        const auto compact = apptypes::compacted(local, lookup);
        const auto serverCopy = apptypes::progressFromJson(nlohmann::json::parse(serverText));
        const auto merged = apptypes::merge(compact, serverCopy);
        const std::string wire = nlohmann::ordered_json(merged).dump();
        const auto stored = apptypes::merge(local, merged);
        benchmark::DoNotOptimize(wire.size());
        benchmark::DoNotOptimize(stored.memory.size());
    }
}
BENCHMARK(SyncPassLocalWork)->Unit(benchmark::kMillisecond);

} // namespace
