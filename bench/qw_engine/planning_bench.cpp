// Session set-up and turn grading: planning a lesson's items, building a quiz over a large
// pool, and grading one finished phrase with its words. All run once per step or per session,
// far below a frame; the figures guard against accidental quadratic work.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "qw/grading.h"
#include "qw/kernels.h"
#include "qw/planner.h"
#include "qw/text.h"

using namespace qw;

namespace {

std::vector<Item> items(int n) {
    std::vector<Item> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Item{"item-" + std::to_string(i),
                           "word " + std::to_string(i),
                           "nghĩa " + std::to_string(i),
                           {},
                           {},
                           {}});
    return out;
}

void BM_PlanLesson(benchmark::State &state) {
    StudyPlanCompiler compiler(SessionConfigSnapshot::bundled(), 12345);
    const auto lesson = items(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t steps = 0;
        for (std::size_t i = 0; i < lesson.size(); ++i)
            steps += compiler.compile(lesson[i].itemRef, "vocab", MasteryStage(i % 6), 40).size();
        benchmark::DoNotOptimize(steps);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlanLesson)->Arg(200);

void BM_QuizOverPool(benchmark::State &state) {
    const auto pool = items(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QuizKernel q(pool[7], pool, 4, Rng::for_item(99 ^ 0x5157495a, "item-7#3"));
        benchmark::DoNotOptimize(q.correct());
    }
}
BENCHMARK(BM_QuizOverPool)->Arg(50)->Arg(1000);

void BM_RecordSegWithWords(benchmark::State &state) {
    const Evaluation &e = SessionConfigSnapshot::bundled()->config().evaluation;
    SegState seg;
    seg.text = "put up with the noise";
    seg.graphemes = text::graphemes(seg.text);
    seg.typing_ms = 4200;
    seg.first_key_ms = 900;
    seg.max_gap_ms = 700;
    seg.wrong_positions = {4};
    seg.errs = 1;
    MemoryDocument memory;
    double baseline = 180;
    double now = 1.7e12;
    for (auto _ : state) {
        auto r = record_seg(memory, baseline, seg, "put-up-with", now += 1000, HintLevel(1),
                            HintLevel(0), true, e);
        benchmark::DoNotOptimize(r.grade);
    }
}
BENCHMARK(BM_RecordSegWithWords);

} // namespace
