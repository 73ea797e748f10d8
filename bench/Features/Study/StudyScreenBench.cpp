// The study screen offscreen, over the real coordinator and engine:
//   OpenLessonToFirstPaint  a learner with 20,000 items in memory opens a sample unit: the
//                           coordinator's open, the screen made and activated (the round opened
//                           with only the lesson's items), laid out and painted in a 1440 x 900
//                           window (target < 50 ms)
//   GlossKeyToRepaint       a typed key on the word-gloss view of the grammar unit: the key event
//                           through the pad, the engine and the store, and the repaint of what
//                           changed (target p99 < 4 ms); keys that end a step are left out
#include "App/Coordinator/AppCoordinator.h"
#include "App/StudyHost/StudyHost.h"
#include "Features/Study/StudyPanels.h"
#include "Features/Study/TypingView.h"
#include "HQXThemeKit/ThemedSurfaces.h"
#include "Learner/LocalDB/LocalDB.h"
#include "support/LargeSaveData.h"
#include "support/ManualTimers.h"
#include "support/ScriptedLearner.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using apptypes::Skill;

// Times the study screen in two ways, opening a unit and typing through rounds, and reports each
// as manual iteration time plus percentile counters. Each benchmark builds one World, which holds
// the seeded data, the coordinator and a clock and timers moved by hand. It then repeats a cycle:
// open the unit, build a window, activate the view, measure, deactivate, destroy the window,
// return to the main screen. The coordinator's clock and the view's opener both point back into
// the World, so the World has to stay in place and outlive its windows.
void ensureApp() {
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must be
    // static.
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // The platform plugin is chosen while QApplication is constructed, so this has to be set
        // first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// This thread's processor time: on a shared machine the wall time also holds the waits for a core.
double threadCpuMicros() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Takes the samples by value because it sorts them. The index is p times the count, rounded down
// and clamped to the last: with 30 samples, 0.5 gives index 15 and 1.0 gives 30, clamped to 29,
// the maximum. No samples give 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

// Member order matters: defaults needs the path of dir, and since destruction runs backwards, dir
// removes its directory only after the coordinator and the settings are gone.
struct World {
    QTemporaryDir dir;
    QSettings defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<app::AppCoordinator> app;
    testsupport::ManualTimers timers;
    // Read through lambdas by the coordinator and by opened rounds, so their time moves only when
    // a benchmark adds to it.
    double now = 1.7e12;

    explicit World(int items) {
        ensureApp();
        const QString data = dir.filePath("data");
        QDir().mkpath(data);
        {
            // The inner scope destroys this database handle before the coordinator is created over
            // the same directory.
            localdb::LocalDB db(QDir(data).filePath("vocab.sqlite").toStdString());
            (void)db.write(nullptr, testsupport::largeSaveData(items, 4, 200));
        }
        app::AppCoordinator::Options o;
        o.dir = data;
        o.defaults = &defaults;
        o.account = app::AccountSession{"t", {"u", "e"}};
        o.clock = [this] { return now; };
        app = app::AppCoordinator::create(o);
    }

    // The screen as the router makes it, in a window over the themed background.
    std::unique_ptr<QWidget> window(const std::string &unit, Skill skill,
                                    studyscreen::TypingView **view) {
        // The layout makes both widgets children of w, so the returned pointer owns everything and
        // *view is valid only until the window is destroyed.
        auto w = std::make_unique<QWidget>();
        auto *grid = new QGridLayout(w.get());
        grid->setContentsMargins(0, 0, 0, 0);
        // The background and the view share one grid cell; the view is added later and so lies on
        // top.
        grid->addWidget(new hqxthemekit::ThemedBackgroundLayer(nullptr, false), 0, 0);
        *view = new studyscreen::TypingView(app, unit, skill);
        (*view)->setOpener([this](const std::string &u, Skill s) {
            return app->openStudy(
                u, s, [this] { return now; }, timers.scheduler());
        });
        grid->addWidget(*view, 0, 0);
        w->resize(1440, 900);
        return w;
    }
};

void OpenLessonToFirstPaint(benchmark::State &state) {
    // Built outside the loop, so that seeding the 20,000 items is never timed.
    World world(20'000);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.app->open("U03-v-u1", Skill::vocab);
        studyscreen::TypingView *view = nullptr;
        auto window = world.window("U03-v-u1", Skill::vocab, &view);
        window->show();
        view->activate();
        // Pending layouts are delivered by hand so that the geometry is settled before painting.
        // repaint() then paints at once, which puts the painting before t1.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window->repaint();
        const auto t1 = Clock::now();
        const double took = std::chrono::duration<double, std::milli>(t1 - t0).count();
        ms.push_back(took);
        state.SetIterationTime(took / 1000);
        if (!view->host()) {
            state.SkipWithError("the lesson did not open");
            return;
        }
        // The view is deactivated while it still exists, then destroyed, and leftover events are
        // drained, so the next pass opens the unit from the main screen and none of this is timed.
        view->deactivate();
        window.reset();
        world.app->setScreen(app::Screen::main());
        QCoreApplication::processEvents();
    }
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["max_ms"] = percentile(ms, 1.0);
}
BENCHMARK(OpenLessonToFirstPaint)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

void GlossKeyToRepaint(benchmark::State &state) {
    World world(2'000);
    std::vector<double> micros, cpuMicros;
    for (auto _ : state) {
        double total = 0;
        for (int round = 0; round < 6; ++round) {
            world.app->open("U03-g-u1", Skill::grammar);
            studyscreen::TypingView *view = nullptr;
            auto window = world.window("U03-g-u1", Skill::grammar, &view);
            window->show();
            view->activate();
            // Finishes the first layout and paint, so they are not charged to the first key.
            QApplication::processEvents();
            study::StudyStore *store = &view->host()->store();
            // The cap of 4000 keys ends a round that would otherwise never finish.
            for (int keys = 0; keys < 4000 && !store->finished(); ++keys) {
                const qwcore::InputEvent input =
                    testsupport::nextInput(store->phase(), store->typing());
                world.now += 150;
                // Looked up again for each key, and null when the view has no such row at the
                // moment.
                auto *row = view->findChild<studyscreen::StudyTypedRow *>();
                const bool measured =
                    input.type == qwcore::InputEvent::Type::char_ && row && row->glossView();
                QString text = QStringLiteral("\r");
                int key = Qt::Key_Return;
                Qt::KeyboardModifiers mods;
                if (input.type == qwcore::InputEvent::Type::char_) {
                    text = QString::fromStdString(input.text);
                    // Only the space gets a key code of its own; other characters are carried by
                    // the event's text.
                    key = text == QStringLiteral(" ") ? Qt::Key_Space : Qt::Key_unknown;
                } else if (input.type == qwcore::InputEvent::Type::shortcut) {
                    const bool choose = input.shortcut.type == qwcore::ShortcutCmd::Type::choose;
                    // Qt's digit keys are consecutive, so choice 3 becomes Key_3 with the text
                    // "3". Other shortcuts are sent as Shift+Return.
                    key = choose ? Qt::Key_0 + input.shortcut.value : Qt::Key_Return;
                    mods = choose ? Qt::NoModifier : Qt::ShiftModifier;
                    text = choose ? QString::number(input.shortcut.value) : QStringLiteral("\r");
                }
                const qwcore::PhaseState before = store->phase();
                const double c0 = threadCpuMicros();
                const auto t0 = Clock::now();
                QKeyEvent press(QEvent::KeyPress, key, mods, text);
                QApplication::sendEvent(view->pad(), &press);
                // Layouts go first because they can mark more areas for repainting, which the
                // update requests then paint.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                const auto t1 = Clock::now();
                const double cpu = threadCpuMicros() - c0;
                world.timers.fireAll();
                // A key counts only if it was a character typed on the gloss view and left the
                // phase equal to the copy taken before it. After the others the whole event queue
                // is drained, untimed.
                if (!measured || !(store->phase() == before)) {
                    QApplication::processEvents();
                    continue;
                }
                const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
                micros.push_back(us);
                cpuMicros.push_back(cpu);
                total += us;
            }
            view->deactivate();
            window.reset();
            world.app->setScreen(app::Screen::main());
            QApplication::processEvents();
        }
        // The sum of the counted keys over six rounds, from microseconds to the seconds the
        // library expects.
        state.SetIterationTime(total / 1e6);
    }
    // Without this check percentile would report 0 for no samples, which would read as a perfect
    // result.
    if (micros.empty()) {
        state.SkipWithError("no key reached the gloss view");
        return;
    }
    state.counters["keys"] = static_cast<double>(micros.size());
    state.counters["p50_us"] = percentile(micros, 0.5);
    state.counters["p99_us"] = percentile(micros, 0.99);
    state.counters["max_us"] = percentile(micros, 1.0);
    state.counters["cpu_p50_us"] = percentile(cpuMicros, 0.5);
    state.counters["cpu_p99_us"] = percentile(cpuMicros, 0.99);
}
BENCHMARK(GlossKeyToRepaint)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
