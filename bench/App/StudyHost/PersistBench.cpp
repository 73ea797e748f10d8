// Target: storing one finished turn (turn log row, saved state through the coordinator's update
// with its store write, mastery history) in under 20 ms with a saved state of 5,000 items,
// 1,000 rounds and a full outbox of 2,000 events.
//
// Variants: the same state with five mastery-history entries per item, and the state without an
// open store (the in-memory share of the cost).

#include "App/StudyHost/StudyHost.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>

#include "KQContent/SampleDataset.h"
#include "QWCore/Handles.h"
#include "support/LargeSaveData.h"
#include "support/ManualTimers.h"
#include "support/StudyHostFakes.h"

namespace {

apptypes::SaveData bigState(bool withMasteryHistory) {
    apptypes::SaveData s = testsupport::largeSaveData(5000, 12, 1000);
    if (withMasteryHistory)
        for (int i = 0; i < 5000; ++i)
            for (int k = 0; k < 5; ++k)
                s.masteryHistory["item-" + std::to_string(i)].push_back(
                    {"log-" + std::to_string(i) + "-" + std::to_string(k), masteryv2::Date{1e8 - k},
                     k, k + 1, "0 lỗi, gợi ý Chữ đầu", false});
    for (int i = 0; i < 2000; ++i)
        s.outbox.push_back({"event-" + std::to_string(i), "item-" + std::to_string(i), 2, 0, false,
                            1'700'000'000'000 + i, "cfg-1"});
    for (int i = 0; i < 40; ++i)
        s.progress.keyConfusions["k" + std::to_string(i) + "\u2192x"] = i;
    return s;
}

void PersistOneTurn(benchmark::State &bench, bool withMasteryHistory, bool withStore) {
    const char *root = std::getenv("QW_SOURCE_DIR");
    const auto data = kqcontent::SampleDatasetV2::load(
        std::filesystem::path(root ? root : QW_BENCH_SOURCE_DIR) / "resources" / "sample-data");
    if (!data) {
        bench.SkipWithError("no sample data");
        return;
    }
    const kqtyping::Lesson lesson = *data->lesson("U03-v-u1");

    QTemporaryDir dir;
    auto app = std::make_shared<testsupport::FakeCoordinator>();
    app->account = true;
    app->state = bigState(withMasteryHistory);
    if (withStore) {
        app->database =
            std::make_unique<localdb::LocalDB>(dir.filePath("vocab.sqlite").toStdString());
        if (!app->database->write(nullptr, app->state)) {
            bench.SkipWithError("first write failed");
            return;
        }
    }
    double now = 1.7e12;
    auto made = studyhost::StudyHost::create(
        studyhost::StudyHost::Roles::of(app), "U03-v-u1", apptypes::Skill::vocab, "vocab", lesson,
        [&] { return now; }, std::make_shared<testsupport::ManualTimers>());
    if (!made) {
        bench.SkipWithError(made.error().describe().c_str());
        return;
    }
    const std::shared_ptr<studyhost::StudyHost> host = *made;
    // One typed item gives the session a memory record to hand back on every turn.
    for (int i = 0; i < 200 && host->recordCount() == 0; ++i) {
        now += 100;
        host->store().send(qwcore::InputEvent::character(host->store().typing().nextKey));
    }
    const auto session = host->store().session();
    qwcore::AttemptRecord record = *host->store().lastRecord();

    std::int64_t n = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        // The saved record differs from the session's, as after a real turn.
        app->state.progress.memory[record.itemRef].n = --n;
        record.atMs = (now += 1000);
        bench.ResumeTiming();
        host->persist(record, session);
    }
}
BENCHMARK_CAPTURE(PersistOneTurn, Store, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PersistOneTurn, StoreWithMasteryHistory, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PersistOneTurn, NoStore, false, false)->Unit(benchmark::kMillisecond);

} // namespace
