// Cold start, each figure beside its baseline measured in the same run:
//   baseline     a one-label Qt Widgets program (OneLabelProgram) to its first paint
//   fresh        `quenwick` in a fresh HOME to the first paint of its first page (target: CPU at
//                most 2x the baseline)
//   large        `quenwick` over a learner of 20,000 items (12 sightings and 5 mastery-history
//                entries each): CPU to the first paint (target: at most 1.3x fresh), CPU from the
//                first paint until the learner's data is on screen (target: at most 400 ms) and
//                peak RSS (target: at most 1.5x fresh)
// With QW_COLDSTART_BEFORE naming another build's `quenwick` (say, of the commit before a change),
// that program's fresh first paint is measured in the same run too (before_*), for a
// before/after figure.
// The programs report their own CPU time (user + system, all threads) and page faults at each
// point; the peak RSS is the kernel's for the whole run. Every run gets its own HOME, so only the
// disk cache is warm.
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

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Learner/LocalDB/LocalDB.h"
#include "support/LargeSaveData.h"

extern char **environ;

namespace {

struct Run {
    std::map<std::string, double> cpu; // "first paint", "data on screen": seconds
    double peakRssMB = 0;
    double firstPaintFaults = 0; // page faults to the first paint
    bool ok = false;
};

// Runs `program` with HOME (and the XDG folders) in `home`; reads the points it reports.
Run runIn(const char *program, const QString &home, const std::vector<std::string> &arguments) {
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto set = [&](const char *name) { return entry.rfind(name, 0) == 0; };
        if (!set("HOME=") && !set("XDG_DATA_HOME=") && !set("XDG_CONFIG_HOME=") &&
            !set("XDG_CACHE_HOME=") && !set("QT_QPA_PLATFORM=") &&
            !set("XCTestConfigurationFilePath="))
            env.push_back(entry);
    }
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
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    // The child's own report of its peak: wait4's ru_maxrss starts from this process's peak,
    // since posix_spawn shares this process's memory until the exec.
    run.peakRssMB = double(usage.ru_maxrss) / 1024.0;
    for (auto at = text.find(" rss="); at != std::string::npos; at = text.find(" rss=", at + 1))
        run.peakRssMB = std::atof(text.c_str() + at + 5) / 1024.0;
    for (const char *point : {"first paint", "data on screen"}) {
        const auto at = text.find(std::string(point) + " cpu=");
        if (at != std::string::npos)
            run.cpu[point] = std::atof(text.c_str() + at + std::strlen(point) + 5);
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
    const char *const beforeProgram = std::getenv("QW_COLDSTART_BEFORE");
    for (auto _ : state) {
        QTemporaryDir a, b, c;
        const Run one = runIn(QW_BASELINE, a.path(), {});
        const Run first = runIn(QW_PROGRAM, b.path(), args);
        if (beforeProgram && *beforeProgram) {
            QTemporaryDir d;
            const Run old = runIn(beforeProgram, d.path(), args);
            if (old.ok) {
                before.push_back(old.cpu.at("first paint"));
                beforeRss.push_back(old.peakRssMB);
            }
        }
        const QString data = QDir(c.path()).filePath(".local/share/Quenwick");
        QDir().mkpath(data);
        QFile::copy(store, QDir(data).filePath("vocab.sqlite"));
        const Run big = runIn(QW_PROGRAM, c.path(), args);
        if (!one.ok || !first.ok || !big.ok || !big.cpu.count("data on screen")) {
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
