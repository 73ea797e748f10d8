// A synchronisation pass of the real coordinator against the local account service (on a thread
// of its own, answering with text made beforehand), over a learner of 20,000 or 80,000 item records
// of 12 sightings and 2,000 rounds, on an idle machine and on one loaded by a busy process per
// core. The service holds what another device pushed: a compacted copy of the same items with
// rounds of its own, so that the pass changes every record, the heaviest pass there is.
//   pass_cpu_ms      CPU of the pass (pull, check, merge, apply, push), start to end, in every
//                    thread but the service's and the store writer's (target at 20,000 items:
//                    <= 150 ms)
//   store_write_cpu_ms  CPU of the store's writer from the start of the pass to the end of its
//                    write of what the pass applied (it starts before the pass ends, and how much
//                    of it falls inside the pass follows the machine's load)
//   pass_wall_ms     its wall time
//   apply_main_ms    the longest stretch of CPU the main thread spent at once during the pass,
//                    median and largest of the runs (target: < 8 ms at 20,000 items, < 16 ms at
//                    80,000, loaded or not)
// Beside them, measured in the same run over the same data: the same work done the plain way,
// the server's copy read and the merge written through JSON trees on one thread
// (plain_pass_cpu_ms), and the pushed progress taken whole through `update` on the main thread
// (plain_apply_ms).
//
// Under callgrind (valgrind --tool=callgrind --instr-atstart=no), two passes run and only the
// second is instrumented, up to the end of the store's write of what it applied (which may
// otherwise fall either side of the pass's end), and without the 1 ms beat (whose count follows
// the wall time): its instructions are callgrind's total, less the service thread's (run with
// --separate-threads=yes and leave out the thread whose functions are the server's).
// compare-passes in this folder runs two builds of this benchmark side by side that way and
// natively.
#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/SaveWriter.h"
#include "App/Coordinator/SyncSteps.h"
#include "Learner/AppTypes/ProgressMerge.h"
#include "Learner/AppTypes/ProgressWire.h"
#include "Learner/LocalDB/LocalDB.h"
#include "support/AccountServer.h"
#include "support/EventLoop.h"
#include "support/LargeSaveData.h"
#include "support/ManualTimers.h"
#include "support/TestServer.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The CPU of this process's threads called `name`, from the scheduler's count in nanoseconds.
double threadCpuMs(const char *name) {
    double ms = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm(tasks.filePath(task + "/comm").toStdString());
        std::string thread;
        std::getline(comm, thread);
        if (thread != name)
            continue;
        std::ifstream schedstat(tasks.filePath(task + "/schedstat").toStdString());
        double ns = 0;
        schedstat >> ns;
        ms += ns / 1e6;
    }
    return ms;
}

double wallMs() {
    return cpuMs(CLOCK_MONOTONIC);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct NoLessons : apptypes::LessonLookup {
    std::vector<std::string> lessons(std::string_view) const override { return {}; }
};

// A busy process per core while it lives: the machine loaded as a learner's may be. The children
// only spin, and end with the benchmark even when it is killed.
struct Load {
    std::vector<pid_t> children;
    explicit Load(bool on) {
        const pid_t parent = getpid();
        for (unsigned i = 0; on && i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent)
                    _exit(0);
                std::atomic<unsigned> spin{0};
                for (;;)
                    spin.fetch_add(1, std::memory_order_relaxed);
            }
            if (child > 0)
                children.push_back(child);
        }
    }
    ~Load() {
        for (const pid_t child : children)
            kill(child, SIGKILL);
        for (const pid_t child : children)
            waitpid(child, nullptr, 0);
    }
};

// The account service, living on its own thread so that its work is not the program's.
struct Service {
    QThread thread;
    QObject home;
    std::unique_ptr<testsupport::TestServer> server;
    std::unique_ptr<testsupport::AccountServer> account;
    QString token;
    QUrl base;

    Service() {
        home.moveToThread(&thread);
        thread.start();
        on([&] {
            server = std::make_unique<testsupport::TestServer>();
            server->start();
            account = std::make_unique<testsupport::AccountServer>(*server);
            token = account->addUser("lan@example.com", "pw");
            base = account->base();
        });
    }
    ~Service() {
        on([&] {
            account.reset();
            server.reset();
        });
        thread.quit();
        thread.wait();
    }
    template <class F> void on(F f) {
        QMetaObject::invokeMethod(&home, f, Qt::BlockingQueuedConnection);
    }
    double cpu() {
        double ms = 0;
        on([&] { ms = cpuMs(CLOCK_THREAD_CPUTIME_ID); });
        return ms;
    }
};

// Five passes; under callgrind two, the first to warm up.
benchmark::IterationCount passes() {
    return RUNNING_ON_VALGRIND ? 2 : 5;
}

void SyncPassBesideThePlainWay(benchmark::State &state) {
    testsupport::ensureCoreApp();
    const int items = int(state.range(0));
    Service service;
    QNetworkAccessManager network;
    QTemporaryDir dir;
    QSettings defaults(dir.filePath("defaults.ini"), QSettings::IniFormat);
    const QString data = dir.filePath("data");
    QDir().mkpath(data);
    const apptypes::SaveData big = testsupport::largeSaveData(items, 12, 2'000);
    {
        localdb::LocalDB db(QDir(data).filePath("vocab.sqlite").toStdString());
        (void)db.write(nullptr, big);
    }
    app::AppCoordinator::Options o;
    o.dir = data;
    o.defaults = &defaults;
    o.network = &network;
    o.api.emplace(service.base, &network);
    o.account = app::AccountSession{service.token, {"u", "lan@example.com"}};
    // The sound's warm-up (loading the sound server's library) is the start's work, not a pass's.
    o.warmUpLater = true;
    // The pass the start-up schedules never runs: it would race the measured ones.
    testsupport::ManualTimers timers;
    o.scheduler = timers.scheduler();
    auto app = app::AppCoordinator::create(o);

    const NoLessons lookup;
    apptypes::Progress server = apptypes::compacted(big.progress, lookup);
    for (auto &a : server.history)
        a.id = "server-" + a.id;
    const std::string serverText = apptypes::progressText(server);
    const QByteArray pullAnswer =
        "{\"version\":7,\"progress\":" + QByteArray::fromStdString(serverText) + "}";

    const Load load(state.range(1) != 0);
    std::vector<double> pass, wall, apply, plainPass, plainApply, storeWrite;
    const auto runs = state.max_iterations;
    for (auto _ : state) {
        const bool last = benchmark::IterationCount(pass.size()) + 1 == runs;
        // The plain way: trees for the wire, the whole progress taken through `update`.
        app->update([&](apptypes::SaveData &s) { s.progress = big.progress; });
        app->flush();
        double t0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const auto compact = apptypes::compacted(app->save().progress, lookup);
        const auto serverCopy = apptypes::progressFromJson(nlohmann::json::parse(serverText));
        auto merged = apptypes::merge(compact, serverCopy);
        const std::string wire = nlohmann::ordered_json(merged).dump();
        benchmark::DoNotOptimize(wire.size());
        plainPass.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - t0);
        const double a0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        app::sync::storePushed(*app, std::move(merged), false, apptypes::Date{1e9});
        plainApply.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - a0);
        app->flush();

        // The real pass.
        app->update([&](apptypes::SaveData &s) { s.progress = big.progress; });
        app->flush();
        // The service answers with text made beforehand, so that it does next to no work.
        service.on([&] {
            service.account->answerNext("v1/progress", {200, pullAnswer, "application/json", {}});
            service.account->answerNext("v1/progress",
                                        {200, R"({"version":8})", "application/json", {}});
        });
        // The main thread's CPU between two beats of a 1 ms timer: the longest is the longest
        // stretch of work the main thread did at once (time it waited for a core is not counted).
        double longest = 0;
        double lastBeat = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        QTimer heart;
        heart.setTimerType(Qt::PreciseTimer);
        heart.setInterval(1);
        QObject::connect(&heart, &QTimer::timeout, [&] {
            const double at = cpuMs(CLOCK_THREAD_CPUTIME_ID);
            longest = std::max(longest, at - lastBeat);
            lastBeat = at;
        });
        const double service0 = service.cpu();
        const double writer0 = threadCpuMs(app::SaveWriter::kThreadName);
        if (last)
            CALLGRIND_START_INSTRUMENTATION;
        t0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double w0 = wallMs();
        lastBeat = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        if (!RUNNING_ON_VALGRIND)
            heart.start();
        QFuture<void> done = app->sync();
        testsupport::await(done);
        heart.stop();
        const double spent = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - t0 - (service.cpu() - service0) -
                             (threadCpuMs(app::SaveWriter::kThreadName) - writer0);
        wall.push_back(wallMs() - w0);
        app->flush();
        if (last)
            CALLGRIND_STOP_INSTRUMENTATION;
        storeWrite.push_back(threadCpuMs(app::SaveWriter::kThreadName) - writer0);
        if (app->syncState() != app::SyncState::ok()) {
            state.SkipWithError("the pass failed");
            return;
        }
        pass.push_back(spent);
        apply.push_back(longest);
        state.SetIterationTime(spent / 1e3);
    }
    state.counters["pass_cpu_ms"] = median(pass);
    state.counters["pass_wall_ms"] = median(wall);
    state.counters["plain_pass_cpu_ms"] = median(plainPass);
    state.counters["apply_main_ms"] = median(apply);
    state.counters["apply_main_max_ms"] = *std::max_element(apply.begin(), apply.end());
    state.counters["plain_apply_ms"] = median(plainApply);
    state.counters["store_write_cpu_ms"] = median(storeWrite);
}
BENCHMARK(SyncPassBesideThePlainWay)
    ->ArgNames({"items", "loaded"})
    ->ArgsProduct({{20'000, 80'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(passes());

} // namespace
