// One key through the typing kernel; the target is a median under 5 µs per key.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "qw/typing_kernel.h"

using namespace qw;

namespace {

// 60 characters.
const std::string kSentence = "The quick brown fox jumps over the lazy dog; then it sleeps.";

TypingPolicy english() {
    TypingPolicy p;
    p.autoFillPunctuation = AutoFill::BelowFullHint;
    return p;
}

TypingPolicy telex() {
    TypingPolicy p;
    p.lang = Lang::Vi;
    p.autoFillPunctuation = AutoFill::Always;
    p.viMethod = ViMethod::Telex;
    return p;
}

// Each iteration is one key; the kernel starts again from a copy when the text is done.
void run(benchmark::State &state, const std::string &text, TypingPolicy policy,
         const std::vector<std::string> &keys, bool with_display) {
    const TypingKernel fresh = TypingKernel::single(text, policy, HintLevel{2});
    TypingKernel k = fresh;
    std::size_t i = 0;
    double now = 1000;
    for (auto _ : state) {
        if (i == keys.size()) { // the restart is timed too: a conservative figure
            k = fresh;
            i = 0;
        }
        now += 120;
        KeyOutcome o = k.key(keys[i++], now);
        benchmark::DoNotOptimize(o);
        if (with_display) {
            auto cells = k.cells();
            auto next = k.next_key();
            benchmark::DoNotOptimize(cells);
            benchmark::DoNotOptimize(next);
        }
    }
}

std::vector<std::string> sentence_keys() {
    std::vector<std::string> keys;
    for (char c : kSentence)
        if (c != ';' && c != '.') // filled in below the full hint
            keys.emplace_back(1, c);
    return keys;
}

const std::vector<std::string> kTelexKeys = {"n", "g", "u", "o", "w", "i", "f"}; // người

void BM_KeyEnglishSentence(benchmark::State &state) {
    run(state, kSentence, english(), sentence_keys(), false);
}
void BM_KeyTelexWord(benchmark::State &state) {
    run(state, "người", telex(), kTelexKeys, false);
}
void BM_KeyEnglishSentenceWithDisplay(benchmark::State &state) {
    run(state, kSentence, english(), sentence_keys(), true);
}
void BM_KeyTelexWordWithDisplay(benchmark::State &state) {
    run(state, "người", telex(), kTelexKeys, true);
}

} // namespace

BENCHMARK(BM_KeyEnglishSentence)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyTelexWord)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyEnglishSentenceWithDisplay)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_KeyTelexWordWithDisplay)->Repetitions(9)->ReportAggregatesOnly(true);
