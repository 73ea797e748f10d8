#pragma once
// What the page benchmarks measure, in this thread's processor time (on a shared machine the wall
// time also holds the waits for a core): a whole repaint of a window, and the work a change
// leaves for the event loop (layouts, deletions, the repaint of what changed).

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "DesignSystem/ControlSize.h"
#include "HQXThemeKit/ThemeContext.h"

namespace benchsupport {

inline double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Runs what the event loop holds until nothing is left: posted layouts, deferred deletions and
// the repaint they ask for.
inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

// The processor time of painting all of `window` at once.
inline double wholeRepaintMicros(QWidget *window) {
    settle();
    const double c0 = threadCpuMicros();
    window->repaint();
    return threadCpuMicros() - c0;
}

// Counts the paint events of a window, to tell that a change was drawn.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *window) : QObject(window) { window->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// The interface size of `window` changed from `from` to `to` as the main window changes it
// (the context's scale, then the standard controls' sizes), laid out and drawn, each iteration
// against a whole repaint of the window at `to`. Counters: change_ms, repaint_ms and their ratio.
inline void sizeChange(benchmark::State &state, QWidget *window, hqxthemekit::ThemeContext *context,
                       double from, double to) {
    const auto setScale = [&](double k) {
        context->setUiScale(k);
        designsystem::ControlSizeStyle::refresh(window);
    };
    auto *paints = new PaintCounter(window);
    double changes = 0, repaints = 0;
    std::vector<double> ratios;
    for (auto _ : state) {
        setScale(from);
        settle();
        const int before = paints->count;
        const double c0 = threadCpuMicros();
        setScale(to);
        settle();
        const double change = threadCpuMicros() - c0;
        if (paints->count == before) {
            state.SkipWithError("the size change was not drawn");
            break;
        }
        const double repaint = wholeRepaintMicros(window);
        changes += change;
        repaints += repaint;
        ratios.push_back(change / repaint);
        state.SetIterationTime(change / 1e6);
    }
    delete paints;
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    const double n = double(ratios.size());
    state.counters["change_ms"] = changes / n / 1e3;
    state.counters["repaint_ms"] = repaints / n / 1e3;
    state.counters["ratio"] = changes / repaints;
    state.counters["ratio_p50"] = ratios[ratios.size() / 2];
}

// One frame of a resize drag each iteration: `window` resized to the next width of a drag
// between `narrow` and `wide` (in steps of `step`), laid out and drawn. Counters: the frame's
// median and slowest processor time.
inline void resizeFrames(benchmark::State &state, QWidget *window, int narrow, int wide, int step,
                         int height) {
    auto *paints = new PaintCounter(window);
    std::vector<double> frames;
    int width = wide, direction = -1;
    window->resize(wide, height);
    settle();
    for (auto _ : state) {
        width += direction * step;
        if (width <= narrow || width >= wide)
            direction = -direction;
        const int before = paints->count;
        const double c0 = threadCpuMicros();
        window->resize(width, height);
        settle();
        const double frame = threadCpuMicros() - c0;
        if (paints->count == before) {
            state.SkipWithError("the resize was not drawn");
            break;
        }
        frames.push_back(frame);
        state.SetIterationTime(frame / 1e6);
    }
    delete paints;
    if (frames.empty())
        return;
    std::sort(frames.begin(), frames.end());
    state.counters["frame_p50_ms"] = frames[frames.size() / 2] / 1e3;
    state.counters["frame_p90_ms"] = frames[frames.size() * 9 / 10] / 1e3;
    state.counters["frame_max_ms"] = frames.back() / 1e3;
}

} // namespace benchsupport
