// Turns on disk while every core of the machine is busy (one spinning thread per core beside
// the writer):
//   TurnOnDiskUnderLoad  a turn and its patch every 25 ms through the store's writer; the time
//                        from `append` until a second connection sees the turn committed
//                        (target p99 < 200 ms)
//   KillUnderLoad        the same in a child process killed at a random moment; turns appended
//                        more than 200 ms before the kill that are not in the store (target 0)
#include "App/Coordinator/SaveWriter.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Learner/LocalDB/LocalDB.h"
#include "support/LargeSaveData.h"

namespace {

using Clock = std::chrono::steady_clock;
// One turn every 25 ms is 40 a second, so the 400 turns of TurnOnDiskUnderLoad take about 10 s.
constexpr auto kPace = std::chrono::milliseconds(25);

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is cut to a whole number and kept inside the list: of 400 values, 0.99 picks index
    // 396, and 1.0 would give 400, so it becomes 399, the largest.
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size())))];
}

// One busy thread per core until the object ends.
struct Load {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    Load() {
        // `hardware_concurrency` may return 0 when the count is unknown; one thread still runs
        // then.
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads.emplace_back([this] {
                // Without `volatile` the unused sum could be optimised away; being unsigned, it
                // wraps on overflow.
                volatile std::uint64_t x = 0;
                while (!stop.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            });
    }
    ~Load() {
        // The flag must be set before the joins, which would otherwise wait forever.
        stop = true;
        for (auto &t : threads)
            t.join();
    }
};

// A store holding a learner with 2,000 items, as the writer finds it at start.
std::string makeStore(const QTemporaryDir &dir, apptypes::SaveData &state) {
    const std::string path = dir.filePath("vocab.sqlite").toStdString();
    // The caller's `state` gets the same data as the file, since it is later handed to the
    // SaveWriter beside that file.
    state = testsupport::largeSaveData(2000, 12, 500);
    localdb::LocalDB db(path);
    (void)db.write(nullptr, state);
    return path;
}

apptypes::AttemptRecord turn(int i) {
    return apptypes::AttemptRecord{.itemRef = "item-" + std::to_string(i % 2000),
                                   .step = "typeEn",
                                   .atMs = 1.7e12 + i,
                                   .typingMs = 640,
                                   .configVersion = "cfg-1",
                                   .device = "bench"};
}

// Changes `state` in place, so repeated turns on an item build on each other; the patch carries
// the item's whole new record, not the difference.
localdb::SavePatch patch(apptypes::SaveData &state, int i) {
    const std::string ref = "item-" + std::to_string(i % 2000);
    auto &stat = state.progress.memory[ref];
    stat.n += 1;
    stat.h.push_back(kqtyping::Seen{1.7e9 + i, 1, 0, false});
    localdb::SavePatch p;
    p.memory[ref] = stat;
    return p;
}

void TurnOnDiskUnderLoad(benchmark::State &state) {
    QTemporaryDir dir;
    apptypes::SaveData saved;
    const std::string path = makeStore(dir, saved);
    constexpr int kTurns = 400;
    // Indexed by turn and sized beforehand: this thread fills `sent` and the watcher fills `seen`,
    // which is read only after the join.
    std::vector<Clock::time_point> sent(kTurns), seen(kTurns);
    for (auto _ : state) {
        app::SaveWriter writer(std::make_unique<localdb::LocalDB>(path), saved);
        sqlite3 *reader = nullptr;
        // A separate connection sees only what the writer has committed.
        sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(reader, "SELECT count(*) FROM attempt_record", -1, &count, nullptr);
        // The reset ends the statement's read transaction, so that the next call sees later
        // commits.
        const auto rows = [&] {
            sqlite3_step(count);
            const auto n = sqlite3_column_int64(count, 0);
            sqlite3_reset(count);
            return n;
        };
        const std::int64_t before = rows();
        std::atomic<int> appended{0};
        std::atomic<bool> done{false};
        Load load;
        // Watches the committed turns from a connection of its own.
        std::thread watcher([&] {
            int known = 0;
            while (known < kTurns) {
                const int now = int(rows() - before);
                const auto at = Clock::now();
                // One commit may bring several turns: if `known` is 3 and `now` is 6, turns 3, 4
                // and 5 get the same time. The time is taken after the count, so polling can
                // lengthen a result but not shorten it.
                for (; known < now && known < kTurns; ++known)
                    seen[std::size_t(known)] = at;
                if (done && known >= appended)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        auto next = Clock::now();
        for (int i = 0; i < kTurns; ++i) {
            // Due times are fixed from the start, so a late turn does not push back the ones after
            // it.
            std::this_thread::sleep_until(next);
            next += kPace;
            // Taken before `submit`, so time spent handing over the patch and the turn counts too.
            sent[std::size_t(i)] = Clock::now();
            writer.submit(patch(saved, i));
            writer.append(turn(i));
            appended = i + 1;
        }
        writer.flush();
        done = true;
        // The watcher uses `count` and `reader`, so it must end before they are released.
        watcher.join();
        sqlite3_finalize(count);
        sqlite3_close(reader);
    }
    std::vector<double> ms;
    for (int i = 0; i < kTurns; ++i)
        ms.push_back(
            std::chrono::duration<double, std::milli>(seen[std::size_t(i)] - sent[std::size_t(i)])
                .count());
    state.counters["on_disk_p50_ms"] = percentile(ms, 0.50);
    state.counters["on_disk_p99_ms"] = percentile(ms, 0.99);
    state.counters["on_disk_max_ms"] = percentile(ms, 1.0);
    state.counters["busy_threads"] = double(std::max(1u, std::thread::hardware_concurrency()));
}
BENCHMARK(TurnOnDiskUnderLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

void KillUnderLoad(benchmark::State &state) {
    // The fixed seed gives the same series of kill delays on each run.
    std::mt19937 random(12345);
    double lost = 0, checked = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        apptypes::SaveData saved;
        const std::string path = makeStore(dir, saved);
        int ends[2];
        if (pipe(ends) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        // The fork comes before the writer and the load are made, because a child gets only the
        // thread that called fork.
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            app::SaveWriter writer(std::make_unique<localdb::LocalDB>(path), saved);
            auto next = Clock::now();
            for (int i = 0;; ++i) {
                std::this_thread::sleep_until(next);
                next += kPace;
                writer.submit(patch(saved, i));
                writer.append(turn(i));
                // Sent only after `append` returns, so the parent never hears of a turn that was
                // not handed over.
                if (write(ends[1], &i, sizeof i) != sizeof i)
                    _exit(1);
            }
        }
        // With the parent's copy of the write end closed, `read` returns 0 if the child ends
        // early, instead of blocking.
        close(ends[1]);
        Load load;
        // Reads what the child appended, with the moment it was told, until the kill.
        const auto killAt = Clock::now() + std::chrono::milliseconds(1500 + random() % 1500);
        std::vector<Clock::time_point> told;
        // The kill falls 1,500 to 2,999 ms after the load starts, some 60 to 120 turns in. The
        // deadline is checked only between reads.
        while (Clock::now() < killAt) {
            int i = 0;
            if (read(ends[0], &i, sizeof i) != sizeof i)
                break;
            // This moment is later than the append, so a turn judged older than 200 ms really is.
            told.push_back(Clock::now());
        }
        kill(child, SIGKILL);
        const auto killed = Clock::now();
        int status = 0;
        // The child must be gone, and its file locks with it, before the store is opened.
        waitpid(child, &status, 0);
        close(ends[0]);

        sqlite3 *db = nullptr;
        // Opened for writing as well, so that SQLite can recover what the killed process left
        // behind.
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt *count = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM attempt_record", -1, &count, nullptr);
        sqlite3_step(count);
        const auto stored = std::size_t(sqlite3_column_int64(count, 0));
        sqlite3_finalize(count);
        sqlite3_close(db);
        // Turns are appended in order: every one told before this moment must be stored.
        std::size_t old = 0;
        while (old < told.size() && told[old] < killed - std::chrono::milliseconds(200))
            ++old;
        checked += double(old);
        // With 100 turns told and the last 8 younger than 200 ms, `old` is 92: 95 stored rows mean
        // no loss, 90 mean 2 lost. The test also keeps the unsigned difference from wrapping. It
        // counts all rows, so the store must start without turns.
        if (stored < old)
            lost += double(old - stored);
    }
    state.counters["turns_older_than_200ms"] = checked;
    state.counters["lost_older_than_200ms"] = lost;
}
BENCHMARK(KillUnderLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
