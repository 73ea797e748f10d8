// Merging two attempt logs of 20,000 turns each, as a sync between two devices does.
// Target: under 100 ms per merge.

#include "qw/attempt_merge.h"

#include <benchmark/benchmark.h>

namespace {

// A device's log: `count` turns a few seconds apart; the two devices share every other turn
// (one of each shared pair carries a grade, so the merge has real conflicts to settle).
std::string make_log(const std::string &device, int count, bool graded) {
    qw::AttemptLog log;
    log.reserve(static_cast<std::size_t>(count));
    const qw::StepKind steps[] = {qw::StepKind::TypeEn, qw::StepKind::Quiz, qw::StepKind::TypeVi,
                                  qw::StepKind::SelfRate};
    for (int i = 0; i < count; ++i) {
        qw::AttemptRecord a;
        bool shared = i % 2 == 0;
        a.device = shared ? "mac-1" : device;
        a.item_ref = "w" + std::to_string(i % 1500);
        a.step = steps[i % 4];
        a.at_ms = 1700000000000.0 + i * 3217.25;
        a.hint = qw::HintLevel(i % 4);
        a.errs = i % 3;
        a.char_count = 4 + i % 20;
        a.typing_ms = 800.5 + i % 900;
        a.first_key_ms = 250 + i % 300;
        a.max_gap_ms = 180 + i % 250;
        a.config_version = "2024.11.3";
        if (graded && shared)
            a.grade = "steady";
        if (a.step == qw::StepKind::Quiz)
            a.quiz_correct = i % 5 != 0;
        log.push_back(std::move(a));
    }
    return qw::write_attempt_log(log);
}

void BM_MergeAttemptsJson(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::string a = make_log("mac-1", n, true);
    const std::string b = make_log("pc-2", n, false);
    for (auto _ : state) {
        std::string merged = qw::merge_attempts_json(a, b);
        benchmark::DoNotOptimize(merged);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(a.size() + b.size()));
}
BENCHMARK(BM_MergeAttemptsJson)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
