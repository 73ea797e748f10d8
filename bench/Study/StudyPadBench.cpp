// One key press as the learner makes it on the study pad, offscreen: the key event through the
// key map, StudyStore.send over a real engine session, and the repaint of what changed in a
// 2560 x 1440 window over the themed background, at the interface size of the argument (%).
// Sentences of 60 characters. The keys that end a step (the next step's layout) are reported
// apart. vs_frame_copy: the key's median processor time over that of copying a whole
// 2560 x 1440 frame (target: no dearer at 150 % than at 100 %).
#include "HQXThemeKit/ThemeContext.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Study/CoreBridge.h"
#include "Study/EngineSession.h"
#include "Study/Views/Pad/StudyPadView.h"
#include "Study/Views/Pad/TypedLine.h"
#include "support/ManualTimers.h"
#include "support/ScriptedLearner.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

using namespace study;
namespace cb = study::CoreBridge;

constexpr int kKeys = 3000;

// Twelve sentences of exactly 60 characters with their meanings.
kqtyping::Lesson sentenceLesson(int items) {
    static const std::pair<const char *, const char *> sentences[] = {
        {"We are going to the beach early tomorrow morning with Anna.", "Sáng mai"},
        {"Could you tell me the way to the station near the old park?", "Đường đi"},
        {"She works at the big hospital on the other side of the city", "Cô ấy"},
        {"Don't forget to bring your umbrella when it rains this week", "Đừng quên"},
    };
    kqtyping::Lesson lesson;
    lesson.key = "BENCH-s-u1";
    for (int i = 0; i < items; ++i) {
        const auto &[en, vi] = sentences[i % std::size(sentences)];
        kqtyping::Seg seg;
        seg.en = en;
        seg.vi = vi;
        seg.ref = "sentence-" + std::to_string(i);
        lesson.paras.push_back({seg});
    }
    return lesson;
}

// This thread's processor time: on a shared machine the wall time also holds the waits for a core.
double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// The median processor time of drawing one whole 2560 x 1440 frame over another.
double frameCopyMicros() {
    QImage from(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    from.fill(QColor(40, 80, 120));
    QImage to(from.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> copies;
    for (int i = 0; i < 31; ++i) {
        const double c0 = threadCpuMicros();
        QPainter p(&to);
        p.drawImage(0, 0, from);
        p.end();
        copies.push_back(threadCpuMicros() - c0);
    }
    std::sort(copies.begin(), copies.end());
    return copies[copies.size() / 2];
}

void BM_KeyToRepaint(benchmark::State &state) {
    const double scale = state.range(0) / 100.0;
    const cb::LessonJSON doc = cb::lessonJSON(sentenceLesson(60), "phrase", {});
    const std::map<int, int> hintsShown = {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}};
    const auto config = qwcore::StudyConfigHandle::resolve(
        std::nullopt,
        cb::overridesJSON(true, true, true, true, true, false, "telex", false, hintsShown, {}));

    std::vector<double> micros, moves, cpuMicros;
    micros.reserve(kKeys);
    for (auto _ : state) {
        double now = 1.8e12;
        auto handle = std::make_shared<qwcore::StudySessionHandle>(config, doc.json, "{}", 180.0,
                                                                   "bench", 42, now);
        auto store = StudyStore::create(
            std::make_shared<EngineSession>(handle),
            {{}, {}, 150, std::make_shared<testsupport::ManualTimers>()}, [&now] { return now; });
        QWidget window;
        auto *context = new hqxthemekit::ThemeContext(&window);
        context->attach(&window);
        context->setUiScale(scale);
        auto *grid = new QGridLayout(&window);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(new hqxthemekit::ThemedBackgroundLayer(nullptr, false), 0, 0);
        auto *pad = new studyviews::StudyPadView(store.get());
        grid->addWidget(pad, 0, 0);
        window.resize(2560, 1440);
        window.show();
        QApplication::processEvents();

        double total = 0;
        for (int keys = 0; keys < kKeys && !store->finished(); ++keys) {
            const qwcore::InputEvent input =
                testsupport::nextInput(store->phase(), store->typing());
            now += 150;
            int key = Qt::Key_Return;
            Qt::KeyboardModifiers mods;
            QString text = QStringLiteral("\r");
            if (input.type == qwcore::InputEvent::Type::char_) {
                text = QString::fromStdString(input.text);
                key = text.size() == 1 && text.front().isLetter()
                          ? Qt::Key_A + (text.front().toLower().unicode() - 'a')
                          : Qt::Key_unknown;
            } else if (input.type == qwcore::InputEvent::Type::shortcut) {
                const bool choose = input.shortcut.type == qwcore::ShortcutCmd::Type::choose;
                key = choose ? Qt::Key_0 + input.shortcut.value : Qt::Key_Return;
                mods = choose ? Qt::NoModifier : Qt::ShiftModifier;
                text = choose ? QString::number(input.shortcut.value) : QStringLiteral("\r");
            }
            // Only typed keys are the measured path; the rest move the lesson on.
            const bool typed = input.type == qwcore::InputEvent::Type::char_;
            const qwcore::PhaseState before = store->phase();
            const double c0 = threadCpuMicros();
            const auto t0 = std::chrono::steady_clock::now();
            QKeyEvent press(QEvent::KeyPress, key, mods, text);
            QApplication::sendEvent(pad, &press);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            const auto t1 = std::chrono::steady_clock::now();
            const double cpu = threadCpuMicros() - c0;
            if (!typed) {
                QApplication::processEvents();
                continue;
            }
            const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
            // A key that ends a step also lays out the next one: counted apart.
            if (!(store->phase() == before)) {
                moves.push_back(us);
                continue;
            }
            micros.push_back(us);
            cpuMicros.push_back(cpu);
            total += us;
        }
        state.SetIterationTime(total / 1e6);
    }
    if (micros.empty()) {
        state.SkipWithError("no key was typed");
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["keys"] = static_cast<double>(micros.size());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
    std::sort(cpuMicros.begin(), cpuMicros.end());
    state.counters["cpu_p50_us"] = cpuMicros[cpuMicros.size() / 2];
    state.counters["cpu_p99_us"] = cpuMicros[cpuMicros.size() * 99 / 100];
    state.counters["vs_frame_copy"] = cpuMicros[cpuMicros.size() / 2] / frameCopyMicros();
    if (!moves.empty()) {
        std::sort(moves.begin(), moves.end());
        state.counters["step_end_keys"] = static_cast<double>(moves.size());
        state.counters["step_end_p50_us"] = moves[moves.size() / 2];
        state.counters["step_end_max_us"] = moves.back();
    }
}
BENCHMARK(BM_KeyToRepaint)
    ->Arg(100)
    ->Arg(150)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
