// One key through the session runner on a 60-character sentence step: the kernel, the live
// metrics, the views, the change detection of the output and, on the last key, grading and the
// next step. The target is a median under 20 µs per key.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "qw/step_runner.h"

using namespace qw;

namespace {

// 60 characters.
const std::string kSentence = "The quick brown fox jumps over the lazy dog; then it sleeps.";

std::shared_ptr<const SessionConfigSnapshot> config() {
    StudyConfigV2 c = SessionConfigSnapshot::bundled()->config();
    StepSpec type_en;
    type_en.kind = StepKind::TypeEn;
    type_en.policy = "en_default";
    type_en.hint = 2; // first letters and the next key shown
    Pipeline p;
    p.id = "bench";
    p.skills = {"bench"};
    p.rows.push_back(PipelineRow{{1, 5}, {type_en}});
    c.pipelines.insert(c.pipelines.begin(), p);
    return std::make_shared<SessionConfigSnapshot>(
        std::move(c), SessionConfigSnapshot::bundled()->prefs(), ConfigSource::Bundled);
}

StepRunner fresh_runner() {
    SessionInput in;
    in.document.lessonKey = "bench";
    in.document.skill = "bench";
    Item it;
    it.itemRef = "s1";
    it.en = kSentence;
    it.vi = "Con cáo nâu nhanh nhẹn nhảy qua con chó lười; rồi nó ngủ.";
    in.document.items.push_back(it);
    in.device = "bench";
    in.baseline_cpm = 180;
    in.seed = 1;
    return StepRunner(config(), std::move(in), 0);
}

// Each iteration is one `send`; the session starts again from a copy when it has finished.
void BM_SendKeySentenceStep(benchmark::State &state) {
    const StepRunner fresh = fresh_runner();
    std::vector<InputEvent> keys;
    for (char c : kSentence)
        if (c != ';' && c != '.') // filled in below the full hint
            keys.push_back(InputEvent::character(std::string(1, c)));
    StepRunner r = fresh;
    std::size_t i = 0;
    double now = 1000;
    for (auto _ : state) {
        if (i == keys.size()) { // the restart is timed too: a conservative figure
            r = fresh;
            i = 0;
        }
        now += 120;
        StepTransitionOutput out = r.send(keys[i++], now);
        benchmark::DoNotOptimize(out);
    }
    if (!r.finished() && i == keys.size())
        state.SkipWithError("the sentence did not finish the session");
}

} // namespace

BENCHMARK(BM_SendKeySentenceStep)->Repetitions(9)->ReportAggregatesOnly(true);
