// The local work of one synchronisation pass on a large record (20,000 item records of 12
// sightings, 2,000 rounds; target < 150 ms, off the main thread): the compacted copy, the server
// copy read from its wire text, the merge, the wire text of the merge, and the merge of that
// result into the progress saved meanwhile. The server holds what a device pushed: a compacted
// copy of the same size, with rounds of its own. The steps are also measured one by one, and the
// pull's answer read (for 20,000 and for 80,000 item records, the largest learner measured).
#include "KQProgress/AccountAPI.h"
#include "Learner/AppTypes/ProgressMerge.h"
#include "Learner/AppTypes/ProgressWire.h"
#include "support/LargeSaveData.h"

#include <benchmark/benchmark.h>

namespace {

struct NoLessons : apptypes::LessonLookup {
    std::vector<std::string> lessons(std::string_view) const override { return {}; }
};

struct Data {
    NoLessons lookup;
    apptypes::Progress local = testsupport::largeSaveData(20'000, 12, 2'000).progress;
    apptypes::Progress server;
    std::string serverText;
    Data() {
        server = apptypes::compacted(local, lookup);
        for (auto &a : server.history)
            a.id = "server-" + a.id;
        serverText = apptypes::progressText(server);
    }
};

const Data &data() {
    static const Data d;
    return d;
}

void SyncPassLocalWork(benchmark::State &state) {
    const Data &d = data();
    for (auto _ : state) {
        const auto compact = apptypes::compacted(d.local, d.lookup);
        const auto serverCopy = apptypes::progressFromText(d.serverText);
        const auto merged = apptypes::merge(compact, serverCopy);
        const std::string wire = apptypes::progressText(merged);
        const auto stored = apptypes::merge(d.local, merged);
        benchmark::DoNotOptimize(wire.size());
        benchmark::DoNotOptimize(stored.memory.size());
    }
}
BENCHMARK(SyncPassLocalWork)->Unit(benchmark::kMillisecond);

void SyncStepCompact(benchmark::State &state) {
    const Data &d = data();
    std::vector<bool> trimmed;
    for (auto _ : state)
        benchmark::DoNotOptimize(apptypes::compacted(d.local, d.lookup, &trimmed).memory.size());
}
BENCHMARK(SyncStepCompact)->Unit(benchmark::kMillisecond);

void SyncStepReadServerText(benchmark::State &state) {
    const Data &d = data();
    for (auto _ : state)
        benchmark::DoNotOptimize(apptypes::progressFromText(d.serverText).memory.size());
}
BENCHMARK(SyncStepReadServerText)->Unit(benchmark::kMillisecond);

void SyncStepMergeTakingTheServerCopy(benchmark::State &state) {
    const Data &d = data();
    const auto compact = apptypes::compacted(d.local, d.lookup);
    for (auto _ : state) {
        state.PauseTiming();
        apptypes::Progress server = d.server;
        state.ResumeTiming();
        benchmark::DoNotOptimize(apptypes::merge(compact, std::move(server)).memory.size());
    }
}
BENCHMARK(SyncStepMergeTakingTheServerCopy)->Unit(benchmark::kMillisecond);

void SyncStepWriteText(benchmark::State &state) {
    const Data &d = data();
    const auto merged = apptypes::merge(apptypes::compacted(d.local, d.lookup), d.server);
    for (auto _ : state)
        benchmark::DoNotOptimize(apptypes::progressText(merged).size());
}
BENCHMARK(SyncStepWriteText)->Unit(benchmark::kMillisecond);

// The account service's answer to a pull, {"version", "progress"}, as the reply gathers it (with
// room after its text).
QByteArray pullAnswer(int items) {
    const NoLessons lookup;
    apptypes::Progress server =
        apptypes::compacted(testsupport::largeSaveData(items, 12, 2'000).progress, lookup);
    const std::string text = apptypes::progressText(server);
    QByteArray body;
    body.reserve(qsizetype(text.size()) + 4096);
    body += "{\"version\":7,\"progress\":";
    body += QByteArray::fromStdString(text);
    body += '}';
    return body;
}

void SyncStepReadPullAnswer(benchmark::State &state) {
    const QByteArray body = pullAnswer(int(state.range(0)));
    for (auto _ : state) {
        auto pulled = kqprogress::AccountAPI::pulledFrom(body);
        if (!pulled || !pulled->body) {
            state.SkipWithError("the answer did not read");
            return;
        }
        benchmark::DoNotOptimize(pulled->body->size());
    }
    state.counters["answer_mb"] = double(body.size()) / 1e6;
}
BENCHMARK(SyncStepReadPullAnswer)
    ->ArgName("items")
    ->Arg(20'000)
    ->Arg(80'000)
    ->Unit(benchmark::kMillisecond);

// The pull's answer read, then the server copy taken from it, as a pass reads them.
void SyncStepReadPullAnswerAndServerCopy(benchmark::State &state) {
    const QByteArray body = pullAnswer(int(state.range(0)));
    for (auto _ : state) {
        auto pulled = kqprogress::AccountAPI::pulledFrom(body);
        if (!pulled || !pulled->body || !pulled->parsed) {
            state.SkipWithError("the answer did not read");
            return;
        }
        const auto server = apptypes::progressFromParsedText(*pulled->parsed, *pulled->body);
        benchmark::DoNotOptimize(server.memory.size());
    }
}
BENCHMARK(SyncStepReadPullAnswerAndServerCopy)
    ->ArgName("items")
    ->Arg(20'000)
    ->Arg(80'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
