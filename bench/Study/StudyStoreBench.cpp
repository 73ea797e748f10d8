// One key press as the study screen makes it: StudyStore.send over a real engine session (the
// engine call, the binding's decoding, the store's update and the effect runner with silent
// services), on a scripted session of 10,000 keys typed with the key the engine asks for.
#include "Study/CoreBridge.h"
#include "Study/EngineSession.h"
#include "Study/StudyStore.h"
#include "support/ManualTimers.h"
#include "support/ScriptedLearner.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace study;
namespace cb = study::CoreBridge;

// A fresh session and store are built for each pass, then driven in a closed loop: the store's
// phase and typing state decide the next input, and sending it produces the state for the
// following one. Only the send is timed; choosing the input and advancing the clock stay outside.
// The pass time is the sum of its sends, while the percentiles cover the sends of all passes
// together.
constexpr int kKeys = 10000;

// Empty overrides keep playback out of the timed send, leaving only the cost of the calls
// themselves.
struct SilentAudio : AudioService {
    void play(const std::string &, const std::string &, float) override {}
    void sfx(qwcore::SfxKind) override {}
    void stop() override {}
};

// Records and mastery changes are dropped, so no storage work enters the figures and nothing
// carries over between passes.
struct SilentStorage : StorageService {
    void persist(const qwcore::AttemptRecord &,
                 const std::shared_ptr<qwcore::StudySessionHandle> &) override {}
    void masteryChanged(const std::string &, qwcore::MasteryStage, qwcore::MasteryStage, bool,
                        const std::optional<qwcore::AttemptRecord> &) override {}
};

// Phrases of everyday length with their meanings; every item gets its own reference.
kqtyping::Lesson bigLesson(int items) {
    static const std::pair<const char *, const char *> phrases[] = {
        {"a cup of hot tea", "một tách trà nóng"},
        {"Could you help me, please?", "Bạn có thể giúp tôi được không?"},
        {"the early morning train", "chuyến tàu sáng sớm"},
        {"She works at the hospital.", "Cô ấy làm việc ở bệnh viện."},
        {"a well-known restaurant", "một nhà hàng nổi tiếng"},
        {"Don't forget your umbrella.", "Đừng quên ô của bạn."},
        {"fresh fruit from the market", "trái cây tươi từ chợ"},
        {"We are going to the beach.", "Chúng tôi đang đi đến bãi biển."},
    };
    kqtyping::Lesson lesson;
    lesson.key = "BENCH-p-u1";
    for (int i = 0; i < items; ++i) {
        const auto &[en, vi] = phrases[i % std::size(phrases)];
        kqtyping::Seg seg;
        seg.en = en;
        seg.vi = vi;
        // The texts repeat every eight items, so items 0 and 8 share a phrase; the index keeps
        // their references apart as "bench-0" and "bench-8".
        seg.ref = "bench-" + std::to_string(i);
        lesson.paras.push_back({seg});
    }
    return lesson;
}

void BM_StoreSendPerKey(benchmark::State &state) {
    const cb::LessonJSON doc =
        cb::lessonJSON(bigLesson(static_cast<int>(state.range(0))), "phrase", {});
    const std::map<int, int> hintsShown = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}};
    const auto config = qwcore::StudyConfigHandle::resolve(
        std::nullopt,
        cb::overridesJSON(true, true, true, true, true, false, "telex", false, hintsShown, {}));
    auto audio = std::make_shared<SilentAudio>();
    auto storage = std::make_shared<SilentStorage>();

    std::vector<double> micros;
    double typed = 0;
    // Room for 40,000 samples holds the 30,000 of three passes without the vector growing.
    micros.reserve(static_cast<std::size_t>(kKeys) * 4);
    for (auto _ : state) {
        // The store's clock reads this variable by reference, so it is declared before the store
        // and outlives it.
        double now = 1.8e12;
        auto handle = std::make_shared<qwcore::StudySessionHandle>(config, doc.json, "{}", 180.0,
                                                                   "bench", 42, now);
        auto store =
            StudyStore::create(std::make_shared<EngineSession>(handle),
                               {audio, storage, 150, std::make_shared<testsupport::ManualTimers>()},
                               [&now] { return now; });
        double total = 0;
        int keys = 0;
        for (; keys < kKeys && !store->finished(); ++keys) {
            const qwcore::InputEvent input =
                testsupport::nextInput(store->phase(), store->typing());
            // Inputs of other types are timed too; this count only feeds typed_share.
            typed += input.type == qwcore::InputEvent::Type::char_ ? 1 : 0;
            // Simulated time moves 150 per input whatever the real speed, so each pass sees the
            // same clock values.
            now += 150;
            const auto t0 = std::chrono::steady_clock::now();
            store->send(input);
            const auto t1 = std::chrono::steady_clock::now();
            const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
            micros.push_back(us);
            total += us;
        }
        // Finishing early would leave fewer samples than promised, so the run is marked as failed
        // and returns before any counter is set. A lesson that finishes exactly on the last key
        // still passes.
        if (keys < kKeys) {
            state.SkipWithError("the lesson ran out before 10,000 keys");
            return;
        }
        state.SetIterationTime(total / 1e6);
    }
    // Sorting lets the counters be read by index: of 30,000 samples, p50 is at 15,000 and p99 at
    // 29,700.
    std::sort(micros.begin(), micros.end());
    state.counters["keys"] = static_cast<double>(micros.size());
    state.counters["typed_share"] = typed / static_cast<double>(micros.size());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
}
// The argument is the number of lesson items, which must be enough to last 10,000 inputs.
BENCHMARK(BM_StoreSendPerKey)
    ->Arg(400)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
