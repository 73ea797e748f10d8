// One resolution as a session start does it: the built-in copy, a remote copy that changes a
// few keys, and the learner's overrides. Target: under 2 ms.
#include <benchmark/benchmark.h>

#include "qw/config_resolver.h"

namespace {

const char *kRemote = R"({"schemaVersion":2,"configVersion":"2026.12.01-1",
    "evaluation":{"quizOptionCount":5,"masteryTransitions":{"intervalStruggleDays":0.25}},
    "displayByMastery":{"3":{"defaultHint":2}},"appControl":{"minSupportedVersion":{}}})";

const char *kOverrides = R"({"hintByStage":{"1":2,"4":1},"roundsByStage":{"2":2},
    "viMethod":"vni","bilingualOrder":"en_first","prefs":{"quiz":false,"self_rate":true}})";

void BM_ResolveRemoteAndOverrides(benchmark::State &state) {
    qw::ConfigResolver::bundled(); // built once per process
    for (auto _ : state) {
        qw::Resolution r = qw::resolve_config(kRemote, kOverrides);
        benchmark::DoNotOptimize(r.snapshot->fingerprint());
    }
}
BENCHMARK(BM_ResolveRemoteAndOverrides)->Unit(benchmark::kMicrosecond);

void BM_ResolveBuiltInOnly(benchmark::State &state) {
    for (auto _ : state) {
        qw::Resolution r = qw::resolve_config(std::nullopt, "");
        benchmark::DoNotOptimize(r.snapshot->fingerprint());
    }
}
BENCHMARK(BM_ResolveBuiltInOnly)->Unit(benchmark::kMicrosecond);

void BM_ValidateRemote(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(qw::validate_remote_config(kRemote));
}
BENCHMARK(BM_ValidateRemote)->Unit(benchmark::kMicrosecond);

} // namespace
