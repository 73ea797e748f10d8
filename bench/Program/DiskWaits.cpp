// Preloaded (LD_PRELOAD) into the program by the cold-start benchmark: counts the calls that wait
// for the disk (fsync, fdatasync, syncfs, sync_file_range) and the wall time spent in them, on the
// main thread and on all threads. The program's benchmark report asks for the figures through
// `qw_disk_waits` when it finds it. With QW_SYNC_DELAY_MS set, each such call takes that much
// longer, as on a disk shared with other work.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

extern "C" {
struct QwDiskWaits {
    long mainCalls;
    double mainMs;
    long allCalls;
    double allMs;
};
}

namespace {

std::atomic<long> mainCalls{0}, allCalls{0};
std::atomic<long long> mainNs{0}, allNs{0};

long long now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

long long delayNs() {
    static const long long delay = [] {
        const char *ms = std::getenv("QW_SYNC_DELAY_MS");
        return ms ? std::atoll(ms) * 1'000'000 : 0;
    }();
    return delay;
}

template <class Call> int timed(Call call) {
    const long long start = now();
    const int result = call();
    if (const long long delay = delayNs(); delay > 0) {
        timespec t{time_t(delay / 1'000'000'000), long(delay % 1'000'000'000)};
        while (nanosleep(&t, &t) != 0) {
        }
    }
    const long long spent = now() - start;
    ++allCalls;
    allNs += spent;
    if (gettid() == getpid()) {
        ++mainCalls;
        mainNs += spent;
    }
    return result;
}

template <class F> F next(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    return timed([&] { return real(fd); });
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    return timed([&] { return real(fd); });
}

int syncfs(int fd) {
    static const auto real = next<int (*)(int)>("syncfs");
    return timed([&] { return real(fd); });
}

int sync_file_range(int fd, off64_t offset, off64_t bytes, unsigned int flags) {
    static const auto real = next<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    return timed([&] { return real(fd, offset, bytes, flags); });
}

__attribute__((visibility("default"))) void qw_disk_waits(QwDiskWaits *out) {
    out->mainCalls = mainCalls;
    out->mainMs = double(mainNs) / 1e6;
    out->allCalls = allCalls;
    out->allMs = double(allNs) / 1e6;
}
}
