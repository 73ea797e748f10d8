// A synchronisation pass's result taken into the real coordinator through `update`, on the main
// thread, over a saved state of 20,000 item records of 12 sightings and 2,000 rounds (target
// < 16 ms). The pushed progress is the compacted copy merged with a server copy alike; the store
// write runs on the writer's thread and is waited for outside the measurement.
#include "Learner/AppTypes/ProgressMerge.h"
#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/SyncSteps.h"
#include "support/LargeSaveData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>

#include "Learner/LocalDB/LocalDB.h"

namespace {

struct NoLessons : apptypes::LessonLookup {
    std::vector<std::string> lessons(std::string_view) const override { return {}; }
};

void SyncApplyThroughUpdate(benchmark::State &state) {
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    QTemporaryDir dir;
    QSettings defaults(dir.filePath("defaults.ini"), QSettings::IniFormat);
    const QString data = dir.filePath("data");
    QDir().mkpath(data);
    const apptypes::SaveData big = testsupport::largeSaveData(20'000, 12, 2'000);
    {
        localdb::LocalDB db(QDir(data).filePath("vocab.sqlite").toStdString());
        (void)db.write(nullptr, big);
    }
    app::AppCoordinator::Options o;
    o.dir = data;
    o.defaults = &defaults;
    auto app = app::AppCoordinator::create(o);

    const NoLessons lookup;
    apptypes::Progress server = apptypes::compacted(big.progress, lookup);
    for (auto &a : server.history)
        a.id = "server-" + a.id;
    const apptypes::Progress pushed =
        apptypes::merge(apptypes::compacted(big.progress, lookup), server);

    for (auto _ : state) {
        app->update([&](apptypes::SaveData &s) { s.progress = big.progress; });
        app->flush();
        apptypes::Progress copy = pushed;
        const auto t0 = std::chrono::steady_clock::now();
        app::sync::storePushed(*app, std::move(copy), false, apptypes::Date{1e9});
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        app->flush();
    }
}
BENCHMARK(SyncApplyThroughUpdate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
