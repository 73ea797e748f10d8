// The real coordinator under a large saved state (5,000 items of 12 sightings with 5 mastery
// history entries each, 1,000 rounds, a full outbox of 2,000 events):
//   WrongKey     a wrong key through the session's StudyStore, main thread only (target p99 < 4 ms)
//   WrongKeyWithoutSoundServer  the same on a desktop without a sound server (target within 2x
//                WrongKeyPaced); it runs first, before the process's sound output has connected,
//                and types as a learner does, a key every 100 ms for 10 s, so that the output's
//                retries of the sound server (every 3 s of real time) fall among the keys
//   WrongKeyPaced  WrongKey typed at that pace, with the sound server: what the line above compares
//                with, since a key after a pause finds colder caches than one of a burst
//   TurnWrite    one finished turn stored, then its background write awaited (target < 50 ms)
//   RawSqlite    one-row transaction on the same kind of file, for comparison
//   Startup      a coordinator made over the sample data in a fresh folder (target < 150 ms)
#include "App/Coordinator/AppCoordinator.h"
#include "support/ManualTimers.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "App/StudyHost/StudyHost.h"
#include "Learner/LocalDB/LocalDB.h"
#include "Platform/Audio/AudioOutput.h"
#include "QWCore/Records.h"
#include "support/LargeSaveData.h"

namespace {

using Clock = std::chrono::steady_clock;

apptypes::SaveData bigState() {
    apptypes::SaveData s = testsupport::largeSaveData(5000, 12, 1000);
    for (int i = 0; i < 5000; ++i)
        for (int k = 0; k < 5; ++k)
            s.masteryHistory["item-" + std::to_string(i)].push_back(
                {"log-" + std::to_string(i) + "-" + std::to_string(k), masteryv2::Date{1e8 - k}, k,
                 k + 1, "0 lỗi, gợi ý Chữ đầu", false});
    for (int i = 0; i < 2000; ++i)
        s.outbox.push_back({"event-" + std::to_string(i), "item-" + std::to_string(i), 2, 0, false,
                            1'700'000'000'000 + i, "cfg-1"});
    return s;
}

struct World {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<app::AppCoordinator> app;
    std::shared_ptr<studyhost::StudyHost> host;
    std::string failure; // why the host did not open
    double now = 1.7e12;

    World() {
        static int argc = 1;
        static char name[] = "bench";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        const QString data = dir.filePath("data");
        QDir().mkpath(data);
        {
            localdb::LocalDB db(QDir(data).filePath("vocab.sqlite").toStdString());
            (void)db.write(nullptr, bigState());
        }
        app::AppCoordinator::Options o;
        o.dir = data;
        o.defaults = &defaults;
        o.account = app::AccountSession{"t", {"u", "e"}};
        o.clock = [this] { return now; };
        app = app::AppCoordinator::create(o);
        const auto lesson = app->lesson("U03-v-u1");
        auto made = studyhost::StudyHost::create(
            studyhost::StudyHost::Roles::of(app), "U03-v-u1", apptypes::Skill::vocab, "vocab",
            *lesson, [this] { return now; }, std::make_shared<testsupport::ManualTimers>());
        if (made)
            host = *made;
        else
            failure = made.error().describe();
    }
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

// Wrong keys, each timed alone; with a `gap`, one every `gap` of real time, as a learner types.
void wrongKeys(benchmark::State &state, Clock::duration gap = {}) {
    World w;
    if (!w.host) {
        state.SkipWithError(w.failure.c_str());
        return;
    }
    // The program opens its sound output after the first paint, before any key; the first sound
    // loads the decoders once.
    platform::defaultAudioOutput()->start();
    w.host->store().send(qwcore::InputEvent::character("#"));
    std::vector<double> ms;
    const auto first = Clock::now();
    auto due = first;
    for (auto _ : state) {
        if (gap > Clock::duration::zero())
            std::this_thread::sleep_until(due += gap);
        w.now += 100;
        const auto t0 = Clock::now();
        w.host->store().send(qwcore::InputEvent::character("#"));
        const std::chrono::duration<double> took = Clock::now() - t0;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000);
    }
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["p50_ms"] = percentile(ms, 0.50);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["span_s"] = std::chrono::duration<double>(Clock::now() - first).count();
    w.app->flush();
}

void WrongKeyWithoutSoundServer(benchmark::State &state) {
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/no-sound-server");
    wrongKeys(state, std::chrono::milliseconds(100));
    // The sound server is back for what follows: the output finds it on its next try.
    if (server.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
    const auto output = platform::defaultAudioOutput();
    for (int i = 0; i < 100 && !output->start(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
BENCHMARK(WrongKeyWithoutSoundServer)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(100);

void WrongKey(benchmark::State &state) {
    wrongKeys(state);
}
BENCHMARK(WrongKey)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

void WrongKeyPaced(benchmark::State &state) {
    wrongKeys(state, std::chrono::milliseconds(100));
}
BENCHMARK(WrongKeyPaced)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(100);

void TurnWrite(benchmark::State &state) {
    World w;
    if (!w.host) {
        state.SkipWithError(w.failure.c_str());
        return;
    }
    auto &store = w.host->store();
    for (int i = 0; i < 400 && w.host->recordCount() == 0; ++i) {
        w.now += 100;
        store.send(qwcore::InputEvent::character(store.typing().nextKey));
    }
    const auto session = store.session();
    qwcore::AttemptRecord record = *store.lastRecord();
    w.app->flush();
    std::vector<double> mainMs, writeMs;
    for (auto _ : state) {
        record.atMs = (w.now += 1000);
        const auto t0 = Clock::now();
        w.host->persist(record, session);
        const auto t1 = Clock::now();
        w.app->flush();
        const auto t2 = Clock::now();
        mainMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        writeMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    state.counters["main_p99_ms"] = percentile(mainMs, 0.99);
    state.counters["write_p50_ms"] = percentile(writeMs, 0.50);
    state.counters["write_p99_ms"] = percentile(writeMs, 0.99);
}
BENCHMARK(TurnWrite)->Unit(benchmark::kMillisecond)->Iterations(30);

void RawSqlite(benchmark::State &state) {
    QTemporaryDir dir;
    sqlite3 *db = nullptr;
    sqlite3_open(dir.filePath("raw.sqlite").toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE item_stat(ref TEXT PRIMARY KEY, data TEXT NOT NULL);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO item_stat VALUES('item-1', ?)", -1, &put,
                       nullptr);
    const std::string row(300, 'x');
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(put, 1, row.data(), int(row.size()), SQLITE_STATIC);
        sqlite3_step(put);
        sqlite3_reset(put);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(put);
    sqlite3_close(db);
}
BENCHMARK(RawSqlite)->Unit(benchmark::kMillisecond);

void Startup(benchmark::State &state) {
    World w; // for the application object
    for (auto _ : state) {
        QTemporaryDir dir;
        app::AppCoordinator::Options o;
        o.dir = dir.filePath("data");
        o.defaults = &w.defaults;
        auto app = app::AppCoordinator::create(o);
        benchmark::DoNotOptimize(app->items().size());
    }
}
BENCHMARK(Startup)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
