// The on-screen keyboard following the learner through sentences, offscreen in a 2560 x 1440
// window over the themed background: the next key handed to the keyboard and the repaint of what
// changed, until the window's backing store holds it. Beside it, in the same run, a memcpy of one
// 2560 x 1440 frame of 32-bit pixels (target: key-to-repaint p99 at most 0.6x that copy).
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Study/Views/Pad/KeyboardView.h"

#include <QApplication>
#include <QGridLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Each pass types a long run of characters into a freshly built window and times every character
// from the call that names the next key to the end of the repaint it causes. Frame copies are
// taken between keys in the same loop, so both figures meet the same machine load, but only key
// time goes into the reported iteration time. Samples from all passes gather in shared vectors,
// and the percentiles and ratios are worked out once, after the last pass.
constexpr int kKeys = 4000;
constexpr int kCopies = 300;
// The cast comes first so that the product is computed in size_t: 14,745,600 bytes.
constexpr std::size_t kFrameBytes = std::size_t(2560) * 1440 * 4;

double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Takes the vector by value, so sorting leaves the caller's samples in order. It must hold at
// least one value. With 8,092 samples and p = 99 the index is 8011; the min keeps p = 100 on the
// last element.
double percentile(std::vector<double> v, int p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * std::size_t(p) / 100)];
}

void BM_KeyboardKeyToRepaintBesideFrameCopy(benchmark::State &state) {
    static const char *const sentences[] = {
        "we are going to the beach early tomorrow morning with anna",
        "could you tell me the way to the station near the old park",
        "she works at the big hospital on the other side of the city",
        "don't forget to bring your umbrella when it rains this week",
    };
    std::vector<std::string> keys;
    // The size is checked only between sentences, so the list ends on a whole one: 4,046 keys, not
    // 4,000.
    for (int i = 0; int(keys.size()) < kKeys; ++i)
        for (const char c : std::string(sentences[i % 4]) + " ")
            keys.emplace_back(1, c);

    // Filling both buffers touches their pages, so the first copy does not pay for mapping them.
    std::vector<char> from(kFrameBytes, 1), to(kFrameBytes, 2);
    std::vector<double> wall, cpu, copies, copiesCpu;
    for (auto _ : state) {
        QWidget window;
        auto *grid = new QGridLayout(&window);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(new hqxthemekit::ThemedBackgroundLayer(nullptr, false), 0, 0);
        auto *column = new QWidget;
        auto *box = new QVBoxLayout(column);
        box->addStretch();
        auto *keyboard = new studyviews::KeyboardView;
        box->addWidget(keyboard, 0, Qt::AlignHCenter);
        box->addSpacing(40);
        grid->addWidget(column, 0, 0);
        window.resize(2560, 1440);
        window.show();
        // The first layout and full paint happen here, outside the timed keys.
        QApplication::processEvents();

        double total = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const double c0 = threadCpuMicros();
            const auto t0 = std::chrono::steady_clock::now();
            keyboard->setNextKey(keys[i]);
            // Delivers the pending repaint at once, inside the timed span, without running other
            // posted events.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            const auto t1 = std::chrono::steady_clock::now();
            cpu.push_back(threadCpuMicros() - c0);
            const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
            wall.push_back(us);
            total += us;
            // 4,046 / 300 gives a stride of 13, hence 312 copies a pass.
            if (i % (keys.size() / kCopies) == 0) {
                const double k0 = threadCpuMicros();
                const auto m0 = std::chrono::steady_clock::now();
                std::memcpy(to.data(), from.data(), kFrameBytes);
                // Makes the compiler treat the copied bytes as read, so the memcpy cannot be
                // dropped.
                benchmark::ClobberMemory();
                const auto m1 = std::chrono::steady_clock::now();
                copiesCpu.push_back(threadCpuMicros() - k0);
                copies.push_back(std::chrono::duration<double, std::micro>(m1 - m0).count());
            }
        }
        state.SetIterationTime(total / 1e6);
    }
    benchmark::DoNotOptimize(to.data());
    const double copy = percentile(copies, 50);
    const double copyCpu = percentile(copiesCpu, 50);
    state.counters["keys"] = double(wall.size());
    state.counters["p50_us"] = percentile(wall, 50);
    state.counters["p99_us"] = percentile(wall, 99);
    state.counters["cpu_p99_us"] = percentile(cpu, 99);
    state.counters["frame_copy_us"] = copy;
    state.counters["frame_copy_cpu_us"] = copyCpu;
    state.counters["p99_x_copy"] = percentile(wall, 99) / copy;       // target <= 0.6
    state.counters["cpu_p99_x_copy"] = percentile(cpu, 99) / copyCpu; // target <= 0.6
}
BENCHMARK(BM_KeyboardKeyToRepaintBesideFrameCopy)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
