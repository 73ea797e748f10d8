// Target: storing one finished turn (turn log row, saved state through the coordinator's update
// with its store write, mastery history) in under 20 ms with a saved state of 5,000 items,
// 1,000 rounds and a full outbox of 2,000 events.
//
// The host runs on the real coordinator over a real store. Variants: the state with and without
// five mastery-history entries per item; `Written` waits for the coordinator's writer to put
// the turn on disk, `MainThread` measures only what the turn costs the main thread.

#include "App/StudyHost/StudyHost.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "App/Coordinator/AppCoordinator.h"
#include "Learner/LocalDB/LocalDB.h"
#include "QWCore/Handles.h"
#include "support/LargeSaveData.h"
#include "support/ManualTimers.h"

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

void PersistOneTurn(benchmark::State &bench, bool withMasteryHistory, bool written) {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    QTemporaryDir dir;
    QSettings defaults(dir.filePath("defaults.ini"), QSettings::IniFormat);
    const QString data = dir.filePath("data");
    QDir().mkpath(data);
    {
        localdb::LocalDB db(QDir(data).filePath("vocab.sqlite").toStdString());
        if (!db.write(nullptr, bigState(withMasteryHistory))) {
            bench.SkipWithError("first write failed");
            return;
        }
    }
    double now = 1.7e12;
    app::AppCoordinator::Options o;
    o.dir = data;
    o.defaults = &defaults;
    o.account = app::AccountSession{"t", {"u", "e"}}; // each turn also joins the outbox
    o.clock = [&] { return now; };
    const auto app = app::AppCoordinator::create(o);
    const auto lesson = app->lesson("U03-v-u1");
    if (!lesson) {
        bench.SkipWithError("no sample unit");
        return;
    }
    auto made = studyhost::StudyHost::create(
        studyhost::StudyHost::Roles::of(app), "U03-v-u1", apptypes::Skill::vocab, "vocab", *lesson,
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
    const auto last = host->store().lastRecord();
    if (!last) {
        bench.SkipWithError("no turn typed");
        return;
    }
    qwcore::AttemptRecord record = *last;
    app->flush();

    std::int64_t n = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        // The saved record differs from the session's, as after a real turn.
        app->update([&](apptypes::SaveData &s) { s.progress.memory[record.itemRef].n = --n; },
                    appservices::SaveTouch{.memory = {record.itemRef}});
        app->flush();
        record.atMs = (now += 1000);
        bench.ResumeTiming();
        host->persist(record, session);
        if (written)
            app->flush();
    }
}
BENCHMARK_CAPTURE(PersistOneTurn, Written, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PersistOneTurn, WrittenWithMasteryHistory, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PersistOneTurn, MainThread, false, false)->Unit(benchmark::kMillisecond);

} // namespace
