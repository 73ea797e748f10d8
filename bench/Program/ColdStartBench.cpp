// Cold start, each figure beside its baseline measured in the same run:
//   baseline     a one-label Qt Widgets program (OneLabelProgram) to its first paint
//   fresh        `quenwick` in a fresh HOME to the first paint of its first page (target: CPU at
//                most 2x the baseline)
//   large        `quenwick` over a learner of 20,000 items (12 sightings and 5 mastery-history
//                entries each): CPU to the first paint (target: at most 1.3x fresh), CPU from the
//                first paint until the learner's data is on screen (target: at most 400 ms) and
//                peak RSS (target: at most 1.5x fresh)
//   disk waits   beside the CPU: the calls that wait for the disk (fsync, fdatasync and their
//                kin) that `quenwick` makes on its main thread up to the first paint (paint_syncs,
//                paint_sync_ms) and up to the learner's data on screen (data_syncs, data_sync_ms),
//                those of all its threads (all_syncs), and the wall time from the start to each
//                point (paint_wall_ms, data_wall_ms): for a new learner's first start (fresh), the
//                next start in the same home (again), and the large learner's first start on this
//                machine (large); then the same starts on a busy disk (busy_*: each such call, on
//                any thread, made 50 ms longer, as on a disk shared with other work), where every
//                wait the learner sees shows in the wall times
// With QW_COLDSTART_BEFORE naming another build's `quenwick` (say, of the commit before a change),
// that program's fresh first paint and its disk waits are measured in the same run too
// (before_*), for a before/after figure.
// The programs report their own CPU time (user + system, all threads) and page faults at each
// point; the peak RSS is the kernel's for the whole run. The disk waits are counted by a library
// preloaded into `quenwick` (DiskWaits.cpp), which the program's report asks for them. Every run
// gets its own HOME, so only the disk cache is warm.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <chrono>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Learner/LocalDB/LocalDB.h"
#include "support/LargeSaveData.h"

extern char **environ;

namespace {

constexpr const char *kPoints[] = {"first paint", "data on screen"};
// Each call that waits for the disk made this much longer, on the busy disk.
constexpr const char *kBusyDiskDelayMs = "50";

struct Run {
    std::map<std::string, double> cpu;      // "first paint", "data on screen": seconds
    std::map<std::string, double> wallMs;   // from the start to each point
    std::map<std::string, double> syncs;    // the main thread's disk waits up to each point
    std::map<std::string, double> syncMs;   // and the wall time in them
    std::map<std::string, double> allSyncs; // the same on all threads
    double peakRssMB = 0;
    double firstPaintFaults = 0; // page faults to the first paint
    bool ok = false;
};

// The number after `name` (" cpu=", ...) on the line of `point`; none when not there.
std::optional<double> field(const std::string &text, const char *point, const char *name) {
    const auto line = text.find(std::string(point) + " cpu=");
    if (line == std::string::npos)
        return std::nullopt;
    const auto end = text.find('\n', line);
    const auto at = text.find(name, line);
    if (at == std::string::npos || (end != std::string::npos && at > end))
        return std::nullopt;
    return std::atof(text.c_str() + at + std::strlen(name));
}

// Runs `program` with HOME (and the XDG folders) in `home`, its disk waits counted; reads the
// points it reports. With `busyDisk`, each disk wait takes longer.
Run runIn(const char *program, const QString &home, const std::vector<std::string> &arguments,
          bool busyDisk = false) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto set = [&](const char *name) { return entry.rfind(name, 0) == 0; };
        if (!set("HOME=") && !set("XDG_DATA_HOME=") && !set("XDG_CONFIG_HOME=") &&
            !set("XDG_CACHE_HOME=") && !set("QT_QPA_PLATFORM=") &&
            !set("XCTestConfigurationFilePath=") && !set("LD_PRELOAD=") &&
            !set("QW_SYNC_DELAY_MS="))
            env.push_back(entry);
    }
    env.push_back(std::string("LD_PRELOAD=") + QW_DISK_WAITS);
    if (busyDisk)
        env.push_back(std::string("QW_SYNC_DELAY_MS=") + kBusyDiskDelayMs);
    const std::string h = home.toStdString();
    env.push_back("HOME=" + h);
    env.push_back("XDG_DATA_HOME=" + h + "/.local/share");
    env.push_back("XDG_CONFIG_HOME=" + h + "/.config");
    env.push_back("XDG_CACHE_HOME=" + h + "/.cache");
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    Run run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const auto started = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    // Each point's wall time: when its line arrives.
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, std::size_t(n));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        for (const char *point : kPoints)
            if (!run.wallMs.count(point) && text.find(std::string(point) + " cpu=") != text.npos)
                run.wallMs[point] = ms;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // The child's own report of its peak: wait4's ru_maxrss starts from this process's peak,
    // since posix_spawn shares this process's memory until the exec.
    run.peakRssMB = double(usage.ru_maxrss) / 1024.0;
    for (auto at = text.find(" rss="); at != std::string::npos; at = text.find(" rss=", at + 1))
        run.peakRssMB = std::atof(text.c_str() + at + 5) / 1024.0;
    for (const char *point : kPoints) {
        if (const auto cpu = field(text, point, " cpu="))
            run.cpu[point] = *cpu;
        if (const auto syncs = field(text, point, " syncs="))
            run.syncs[point] = *syncs;
        if (const auto ms = field(text, point, " sync_ms="))
            run.syncMs[point] = *ms;
        if (const auto all = field(text, point, " all_syncs="))
            run.allSyncs[point] = *all;
    }
    if (const auto at = text.find("first paint "); at != std::string::npos)
        if (const auto f = text.find(" faults=", at); f != std::string::npos)
            run.firstPaintFaults = std::atof(text.c_str() + f + 8);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.cpu.count("first paint");
    return run;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The large learner's store, made once.
const QString &largeStore(QTemporaryDir &keep) {
    static QString path;
    if (!path.isEmpty())
        return path;
    path = keep.filePath("vocab.sqlite");
    apptypes::SaveData s = testsupport::largeSaveData(20000, 12, 1000);
    for (int i = 0; i < 20000; ++i)
        for (int k = 0; k < 5; ++k)
            s.masteryHistory["item-" + std::to_string(i)].push_back(
                {"log-" + std::to_string(i) + "-" + std::to_string(k), masteryv2::Date{1e8 - k}, k,
                 k + 1, "0 lỗi, gợi ý Chữ đầu", false});
    localdb::LocalDB db(path.toStdString());
    if (!db.write(nullptr, s))
        path.clear();
    return path;
}

// The disk waits of `run` under `name` in `series`: per point, the main thread's waits and the
// time in them, and the wall time.
void addDiskWaits(std::map<std::string, std::vector<double>> &series, const std::string &name,
                  const Run &run) {
    const struct {
        const char *point, *prefix;
    } points[] = {{"first paint", "_paint_"}, {"data on screen", "_data_"}};
    for (const auto &p : points) {
        const auto add = [&](const char *what, const std::map<std::string, double> &values) {
            if (const auto it = values.find(p.point); it != values.end())
                series[name + p.prefix + what].push_back(it->second);
        };
        add("syncs", run.syncs);
        add("sync_ms", run.syncMs);
        add("all_syncs", run.allSyncs);
        add("wall_ms", run.wallMs);
    }
}

void BM_ColdStartBesideItsBaseline(benchmark::State &state) {
    QTemporaryDir keep;
    const QString store = largeStore(keep);
    if (store.isEmpty()) {
        state.SkipWithError("the large learner's store was not written");
        return;
    }
    const std::vector<std::string> args{"-pane", "home", "-exitAfterFirstPaint", "1"};
    std::vector<double> baseline, fresh, large, largeData, freshRss, largeRss, baselineRss;
    std::vector<double> before, beforeRss, baselineFaults, freshFaults, ratios;
    std::map<std::string, std::vector<double>> waits;
    const char *const beforeProgram = std::getenv("QW_COLDSTART_BEFORE");
    // In a home of its own, with the large learner's store in it when asked; `again` starts once
    // more in the same home (a returning learner: the store and the settings are there).
    const auto startIn = [&](const char *program, bool largeLearner, bool busyDisk,
                             Run *again = nullptr) {
        QTemporaryDir home;
        if (largeLearner) {
            const QString data = QDir(home.path()).filePath(".local/share/Quenwick");
            QDir().mkpath(data);
            QFile::copy(store, QDir(data).filePath("vocab.sqlite"));
        }
        Run run = runIn(program, home.path(), args, busyDisk);
        if (again)
            *again = runIn(program, home.path(), args, busyDisk);
        return run;
    };
    for (auto _ : state) {
        QTemporaryDir a;
        const Run one = runIn(QW_BASELINE, a.path(), {});
        Run again, busyAgain;
        const Run first = startIn(QW_PROGRAM, false, false, &again);
        if (beforeProgram && *beforeProgram) {
            Run oldAgain, oldBusyAgain;
            const Run old = startIn(beforeProgram, false, false, &oldAgain);
            if (old.ok) {
                before.push_back(old.cpu.at("first paint"));
                beforeRss.push_back(old.peakRssMB);
                addDiskWaits(waits, "before_fresh", old);
            }
            addDiskWaits(waits, "before_again", oldAgain);
            addDiskWaits(waits, "before_large", startIn(beforeProgram, true, false));
            addDiskWaits(waits, "before_busy_fresh",
                         startIn(beforeProgram, false, true, &oldBusyAgain));
            addDiskWaits(waits, "before_busy_again", oldBusyAgain);
            addDiskWaits(waits, "before_busy_large", startIn(beforeProgram, true, true));
        }
        const Run big = startIn(QW_PROGRAM, true, false);
        const Run busyFirst = startIn(QW_PROGRAM, false, true, &busyAgain);
        const Run busyBig = startIn(QW_PROGRAM, true, true);
        if (!one.ok || !first.ok || !big.ok || !big.cpu.count("data on screen") || !busyFirst.ok ||
            !busyBig.ok || !again.ok || !busyAgain.ok) {
            state.SkipWithError("a program did not report its first paint and its data");
            return;
        }
        baseline.push_back(one.cpu.at("first paint"));
        baselineRss.push_back(one.peakRssMB);
        baselineFaults.push_back(one.firstPaintFaults);
        freshFaults.push_back(first.firstPaintFaults);
        fresh.push_back(first.cpu.at("first paint"));
        ratios.push_back(first.cpu.at("first paint") / one.cpu.at("first paint"));
        freshRss.push_back(first.peakRssMB);
        large.push_back(big.cpu.at("first paint"));
        largeData.push_back(big.cpu.at("data on screen") - big.cpu.at("first paint"));
        largeRss.push_back(big.peakRssMB);
        addDiskWaits(waits, "fresh", first);
        addDiskWaits(waits, "again", again);
        addDiskWaits(waits, "large", big);
        addDiskWaits(waits, "busy_fresh", busyFirst);
        addDiskWaits(waits, "busy_again", busyAgain);
        addDiskWaits(waits, "busy_large", busyBig);
        state.SetIterationTime(first.cpu.at("first paint"));
    }
    const double b = median(baseline), f = median(fresh), l = median(large);
    state.counters["baseline_cpu_ms"] = b * 1000;
    state.counters["fresh_cpu_ms"] = f * 1000;
    state.counters["fresh_x_baseline"] = f / b; // target <= 2
    // The spread of the ratio over the runs, each against the baseline of its own run.
    state.counters["fresh_x_baseline_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["fresh_x_baseline_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["large_cpu_ms"] = l * 1000;
    state.counters["large_x_fresh"] = l / f;                                    // target <= 1.3
    state.counters["large_data_after_paint_cpu_ms"] = median(largeData) * 1000; // target <= 400
    if (!before.empty()) {
        state.counters["before_fresh_cpu_ms"] = median(before) * 1000;
        state.counters["before_fresh_x_baseline"] = median(before) / b;
        state.counters["before_fresh_rss_MB"] = median(beforeRss);
    }
    for (const auto &[name, values] : waits)
        state.counters[name] = median(values);
    state.counters["baseline_faults"] = median(baselineFaults);
    state.counters["fresh_faults"] = median(freshFaults);
    state.counters["baseline_rss_MB"] = median(baselineRss);
    state.counters["fresh_rss_MB"] = median(freshRss);
    state.counters["large_rss_MB"] = median(largeRss);
    state.counters["large_rss_x_fresh"] = median(largeRss) / median(freshRss); // target <= 1.5
}
BENCHMARK(BM_ColdStartBesideItsBaseline)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
