// The settings over the real coordinator in a temporary folder:
//   PrefToggleToStore   a check box bound through pref, clicked, until its store write is done,
//                       with 20,000 items saved (target < 5 ms)
//   SettingsFirstPaint  the settings window built, shown and painted once (target < 200 ms)
//   SelfRateSummary     the self-rating summary of a log of 100,000 lines (target < 100 ms): read
//                       whole the first time (first_ms), then with one line added before each
//                       pass; and read whole on every pass (SelfRateSummaryWhole)
#include <benchmark/benchmark.h>

#include <chrono>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "App/Coordinator/AppCoordinator.h"
#include "Features/Settings/Pref.h"
#include "Features/Settings/SettingsView.h"
#include "Features/Settings/SettingsWindow.h"
#include "support/LargeSaveData.h"

namespace {

struct World {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<app::AppCoordinator> app;

    World() {
        static int argc = 1;
        static char name[] = "bench";
        static char *argv[] = {name, nullptr};
        if (!qApp) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
        QDir().mkpath(dir.filePath("data"));
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = &defaults;
        app = app::AppCoordinator::create(o);
    }
};

void PrefToggleToStore(benchmark::State &state) {
    World w;
    apptypes::SaveData large = testsupport::largeSaveData(20000, 3, 200);
    large.prefs = w.app->save().prefs;
    w.app->update([&](apptypes::SaveData &s) { s = large; });
    w.app->flush();
    QCheckBox box;
    settings::bindPref(&box, settings::pref(*w.app, &apptypes::Prefs::showIPA));
    for (auto _ : state) {
        box.click();
        if (!w.app->flush())
            state.SkipWithError("the store write failed");
    }
}
BENCHMARK(PrefToggleToStore)->Unit(benchmark::kMillisecond);

void SettingsFirstPaint(benchmark::State &state) {
    World w;
    settings::SettingsContext c;
    c.app = w.app;
    c.defaults = &w.defaults;
    for (auto _ : state) {
        settings::SettingsWindow *window = settings::SettingsWindow::open(c);
        benchmark::DoNotOptimize(window->grab());
        state.PauseTiming();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(SettingsFirstPaint)->Unit(benchmark::kMillisecond);

QString writeSelfRateLog(const QString &folder) {
    const QString path = QDir(folder).filePath("self-rate.jsonl");
    QFile log(path);
    log.open(QIODevice::WriteOnly);
    for (int i = 0; i < 100000; ++i)
        log.write(
            QStringLiteral("{\"ref\":\"item-%1\",\"m\":%2,\"self\":%3,\"hint\":2,\"errs\":1}\n")
                .arg(i)
                .arg(i % 5)
                .arg((i * 7) % 5)
                .toUtf8());
    return path;
}

void SelfRateSummary(benchmark::State &state) {
    World w;
    writeSelfRateLog(w.dir.filePath("data"));
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(w.app->selfRateSummary());
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++i;
        w.app->logSelfRate("item-" + std::to_string(i), 2, 1, 1 + i % 5);
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.app->selfRateSummary());
    }
}
BENCHMARK(SelfRateSummary)->Unit(benchmark::kMillisecond);

void SelfRateSummaryWhole(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = writeSelfRateLog(dir.path());
    for (auto _ : state)
        benchmark::DoNotOptimize(app::SelfRateTally{}.summarize(path));
}
BENCHMARK(SelfRateSummaryWhole)->Unit(benchmark::kMillisecond);

} // namespace
